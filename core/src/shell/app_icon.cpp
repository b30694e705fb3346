#include "shell/app_icon.h"

#include <mutex>
#include <string>

extern "C" {
#include "shell/app_icons_resource.h"
}

namespace vellumark {
namespace {

// Where the carried icons lie: "<size>x<size>/apps/ru.vellumark.desktop.png" below it.
constexpr const char* kIconResourcePath = "/ru/vellumark/desktop/icons";

// The carried icon in every size, smallest first as the build lists them; empty when there is
// none, with the reason in `error`.
GList* carried_icons(std::string& error) {
  GError* failure = nullptr;
  gchar** sizes =
      g_resources_enumerate_children(kIconResourcePath, G_RESOURCE_LOOKUP_FLAGS_NONE, &failure);
  if (!sizes) {
    error = failure ? failure->message : "no icon sizes";
    if (failure) g_error_free(failure);
    return nullptr;
  }
  GList* icons = nullptr;
  for (gchar** size = sizes; *size; ++size) {
    const std::string path =
        std::string(kIconResourcePath) + "/" + *size + "apps/" + kAppIconName + ".png";
    GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), &failure);
    if (!icon) {
      error = failure ? failure->message : path;
      if (failure) g_clear_error(&failure);
      continue;
    }
    icons = g_list_append(icons, icon);
  }
  g_strfreev(sizes);
  return icons;
}

}  // namespace

void use_app_icon(GtkWindow* window) {
  // The resource and the theme's search path belong to the process; both are added once.
  static std::once_flag added;
  std::call_once(added, [] {
    vellumark_app_icons_register_resource();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), kIconResourcePath);
  });
  std::string error;
  GList* icons = carried_icons(error);
  if (!icons) {
    g_printerr("failed to load the default window icon from the application icon resource: %s\n",
               error.c_str());
    return;
  }
  // The name serves the desktop's lookups (and the dialogs the program shows); the window itself
  // gets every carried size, which a theme lookup would not always give.
  gtk_window_set_default_icon_name(kAppIconName);
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace vellumark
