#include "shell/start_refusal.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "shell/app_icon.h"

namespace vellumark {

void tell_start_refusal(int* argc, char*** argv, const RefusalText& refusal) {
  // As written: g_printerr would turn the Russian text into question marks under a C locale.
  std::fprintf(stderr, "error while running Vellumark: %s. %s\n", refusal.heading.c_str(),
               refusal.details.c_str());
  if (!gtk_init_check(argc, argv)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", refusal.heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           refusal.details.c_str());
  // The button's text is the program's own: GTK's stock "Close" follows the system's language.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Закрыть", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), "Веллумарк уже открыт");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  use_app_icon(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace vellumark
