#pragma once
// Which addresses belong to the application: its own pages, and what the page makes itself.

#include <string_view>

#include "shell/bridge.h"

namespace vellumark {

// An address of the application's own pages (served from the carried files).
inline bool is_app_address(std::string_view uri) {
  return uri.starts_with(kAppPrefix) || uri == kAppOrigin;
}

// An address the page makes itself: a blob: of its own origin, data:, about:blank. Frames inside
// the page may show them and the page may save them as downloads; the top frame never shows them.
inline bool is_page_made_address(std::string_view uri) {
  return uri.starts_with("blob:vellumark://app/") || uri.starts_with("data:") ||
         uri == "about:blank" || uri == "about:srcdoc";
}

// An address a frame inside the page may be sent to: what the page makes itself, but for
// about:blank. WebKit asks no response policy for about:blank, so the top frame would show it
// too and leave the window empty; no frame of the program is ever sent there.
inline bool is_frame_address(std::string_view uri) {
  return is_page_made_address(uri) && uri != "about:blank";
}

}  // namespace vellumark
