// Test helper: keeps what the X screen shows as a PNG file, the program's own windows and GTK's
// popups (tooltips, drop-down calendars) included, which a WebDriver screenshot of the page leaves
// out. With a rectangle it keeps only that part of the screen, enlarged `scale` times, so that
// text recognition can read a small control.
// Usage: grab_screen <file.png> [<x> <y> <width> <height> [<scale>]]

#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "grab_screen: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: grab_screen <file.png> [<x> <y> <width> <height> [<scale>]]\n");
    return 2;
  }
  if (!gdk_init_check(&argc, &argv)) return fail("cannot open display");
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0;
  int y = 0;
  int width = gdk_window_get_width(root);
  int height = gdk_window_get_height(root);
  int scale = 1;
  if (argc >= 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = std::atoi(argv[4]);
    height = std::atoi(argv[5]);
  }
  if (argc == 7) scale = std::atoi(argv[6]);
  if (width <= 0 || height <= 0 || scale <= 0) return fail("empty rectangle or scale");

  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, x, y, width, height);
  if (!picture) return fail("the screen could not be read");
  if (scale > 1) {
    GdkPixbuf* larger =
        gdk_pixbuf_scale_simple(picture, width * scale, height * scale, GDK_INTERP_BILINEAR);
    g_object_unref(picture);
    if (!larger) return fail("the picture could not be enlarged");
    picture = larger;
  }
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(picture, argv[1], "png", &error, nullptr);
  g_object_unref(picture);
  if (!saved) {
    std::fprintf(stderr, "grab_screen: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}
