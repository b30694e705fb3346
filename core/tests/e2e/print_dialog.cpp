// Test helper: WebKitGTK's own print dialog, as the program's window shows it for the page's
// window.print() (WebDriver sessions turn window.print into nothing, so the window tests reach the
// dialog through this helper). Loads a short page into a web view and, once it is loaded, runs the
// print dialog for it. Prints "dialog" just before the dialog opens and, after the dialog, the
// printer it had chosen ("printer <name>"), then "printed" once WebKit has handed the job over.
// Usage: print_dialog <text of the page>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

GtkWidget* window = nullptr;
int status = 1;

void on_finished(WebKitPrintOperation*, gpointer) {
  std::printf("printed\n");
  std::fflush(stdout);
  status = 0;
  gtk_main_quit();
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
  std::printf("failed %s\n", error ? error->message : "");
  std::fflush(stdout);
  gtk_main_quit();
}

gboolean run_dialog(gpointer view) {
  WebKitPrintOperation* operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(view));
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), nullptr);
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), nullptr);
  std::printf("dialog\n");
  std::fflush(stdout);
  WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, GTK_WINDOW(window));
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
  const char* printer = settings ? gtk_print_settings_get_printer(settings) : nullptr;
  std::printf("printer %s\n", printer ? printer : "");
  std::fflush(stdout);
  if (response != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    std::printf("cancelled\n");
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) g_idle_add(run_dialog, view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_dialog <text of the page>\n");
    return 2;
  }
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gchar* text = g_markup_escape_text(argv[1], -1);
  const std::string html =
      std::string("<!doctype html><meta charset=\"utf-8\"><h1>") + text + "</h1>";
  g_free(text);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return status;
}
