#pragma once
// The application icon of the window. The program carries the icon's PNG sizes (rendered at build
// time from desktop/ru.vellumark.desktop.svg): the window gets all of them, and GTK's icon theme
// knows them under the icon name "ru.vellumark.desktop", so the window has its icon whether or not
// the program is installed. The installed icons of that name serve the desktop's own lists.

#include <gtk/gtk.h>

namespace vellumark {

// The icon name of the application, the same as its identifier and its desktop entry's name.
inline constexpr const char* kAppIconName = "ru.vellumark.desktop";

// Gives `window` the application icon in every carried size, and the program's later windows
// (dialogs) its icon name. When no icon can be loaded, the window stays without one and a warning
// goes to the standard error stream. Main thread only.
void use_app_icon(GtkWindow* window);

}  // namespace vellumark
