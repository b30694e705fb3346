// Test helper: keeps what an X11 window shows as a PNG file, for windows of the program that no
// WebDriver session reaches (a message window of a start that ends without its main window). The
// test display runs no compositor, so the window must be on top when it is taken.
// Usage: window_shot <window id> <file.png>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_shot <window id> <file.png>\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "window_shot: cannot open display\n");
    return 1;
  }
  const Window id = std::strtoul(argv[1], nullptr, 0);
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), id);
  if (!window) {
    std::fprintf(stderr, "window_shot: no window %s\n", argv[1]);
    return 1;
  }
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
  GError* error = nullptr;
  if (!shot || !gdk_pixbuf_save(shot, argv[2], "png", &error, nullptr)) {
    std::fprintf(stderr, "window_shot: %s\n",
                 error ? error->message : "the window gave no picture");
    return 1;
  }
  return 0;
}
