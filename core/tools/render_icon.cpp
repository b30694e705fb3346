// Build tool: renders the application icon, drawn once as SVG, into a square PNG of one size.
// Usage: render_icon <icon.svg> <size> <out.png>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icon <icon.svg> <size> <out.png>\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size <= 0) {
    std::fprintf(stderr, "render_icon: %s is no size\n", argv[2]);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error);
  if (icon && (gdk_pixbuf_get_width(icon) != size || gdk_pixbuf_get_height(icon) != size)) {
    std::fprintf(stderr, "render_icon: %s is not square\n", argv[1]);
    g_object_unref(icon);
    return 1;
  }
  if (!icon || !gdk_pixbuf_save(icon, argv[3], "png", &error, nullptr)) {
    // A missing SVG loader (Debian's librsvg2-common) shows here as an unknown image type.
    std::fprintf(stderr, "render_icon: %s\n", error ? error->message : "cannot render");
    if (error) g_error_free(error);
    if (icon) g_object_unref(icon);
    return 1;
  }
  g_object_unref(icon);
  return 0;
}
