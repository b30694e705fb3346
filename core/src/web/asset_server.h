#pragma once
// Serving the carried user-interface files to the window: from a request address to a status,
// a content type, a body and the headers. No GTK here; the shell turns the answer into a
// response of its URI scheme.
//
// THREAD SAFETY: pure functions over constant data; callable from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/embedded_assets.h"

namespace vellumark {

// One answer to one request of the window.
struct AssetResponse {
  int status = 200;          // 200, or 500 when not even index.html is carried
  std::string content_type;  // e.g. "text/html", "text/javascript"
  std::string body;          // the uncompressed file, or the failure text
  std::optional<std::string> content_security_policy;  // set for HTML answers only
  std::string allow_origin;  // Access-Control-Allow-Origin: the page's own origin
  std::vector<std::pair<std::string, std::string>> headers;  // further headers, in order
};

// The page's content security policy: twelve directives in their fixed order, with the maker's
// server origin in connect-src and media-src. The program never loads from a development server,
// so no source of one is named, and frames show only the program's own pages and the previews'
// documents (srcdoc, which the policy's frame-src does not govern).
std::string content_security_policy(std::string_view server_origin);

// Adds script hashes to script-src after 'self' (adding 'self' first, or the directive, when
// missing); every other directive keeps its sources in order.
std::string add_script_hashes(std::string_view policy, const std::vector<std::string>& hashes);

// The request path from an address: scheme and authority, query and fragment, and one trailing
// "/" dropped, percent escapes decoded as UTF-8 (invalid sequences become U+FFFD).
std::string request_path(std::string_view address);

// The content type for a requested path and the bytes served for it.
std::string content_type_for(std::string_view path, std::string_view bytes);

// Answers one request of the window. `origin` is the page's own origin ("vellumark://app"),
// `policy` the page policy before the hashes are added.
AssetResponse serve_asset(const EmbeddedAssets& assets, std::string_view address,
                          std::string_view origin, std::string_view policy);

}  // namespace vellumark
