/*
 * Answers a web page's requests from the embedded asset store. serve_asset turns the address into
 * a path, tries several store keys for it, and returns the bytes with a content type and the
 * caller's origin as the allowed origin. HTML responses also get a Content-Security-Policy:
 * add_script_hashes rewrites a policy such as content_security_policy builds, adding the asset's
 * script hashes. The content type comes from the file extension first and from the leading bytes
 * second.
 */
#include "web/asset_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "base/hex.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {
namespace {

// Replaces each %XX that has two hex digits with its byte, so "a%20b" becomes "a b"; a '%' without
// them, as in "%zz", is kept. The result goes through repair_utf8, because decoded bytes need not
// form valid UTF-8.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      // "%41": 4 * 16 + 1 = 65, the byte 'A'.
      bytes += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return repair_utf8(bytes);
}

// "/" followed by the path's components joined by "/"; "/" and "\" separate, empty ones vanish.
std::string key_of(std::string_view path) {
  std::string key;
  size_t start = 0;
  // i runs up to path.size() inclusive, so the last component is flushed without a trailing
  // separator. Example: "css\\\\app.css/" gives "/css/app.css", and "" gives "/".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) {
        key += '/';
        key.append(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return key.empty() ? "/" : key;
}

// HTML text: after leading white space, one of the usual opening tags followed by a space or ">".
bool looks_like_html(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                              bytes[i] == '\r' || bytes[i] == '\f'))
    ++i;
  // A UTF-8 byte order mark is skipped as well, but only where it follows the white space.
  if (bytes.substr(i).starts_with("\xEF\xBB\xBF")) i += 3;
  std::string_view rest = bytes.substr(i);
  static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                             "<HTML",
                                                             "<HEAD",
                                                             "<SCRIPT",
                                                             "<IFRAME",
                                                             "<H1",
                                                             "<DIV",
                                                             "<FONT",
                                                             "<TABLE",
                                                             "<A",
                                                             "<STYLE",
                                                             "<TITLE",
                                                             "<B",
                                                             "<BODY",
                                                             "<BR",
                                                             "<P",
                                                             "<!--"};
  // Comparison ignores case. The tag must be followed by a space or '>', so "<Bogus" does not
  // match "<B", while "<BR>" matches "<BR". Input that ends right after the tag matches nothing.
  for (std::string_view tag : kTags) {
    if (!starts_with_ignoring_ascii_case(rest, tag)) continue;
    if (rest.size() == tag.size()) continue;
    char next = rest[tag.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// The type that the first bytes show, or "" when they show none.
std::string_view sniff(std::string_view bytes) {
  if (bytes.starts_with("wOFF") || bytes.starts_with("wOF2")) return "application/font-woff";
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  // The WEBP marker sits at offset 8, so at least 12 bytes are required before it is read.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  if (bytes.starts_with("%PDF-")) return "application/pdf";
  // An explicit length is needed because the signature begins with a NUL byte, where a plain
  // literal would end.
  if (bytes.starts_with(std::string_view("\0asm", 4))) return "application/wasm";
  if (looks_like_html(bytes)) return "text/html";
  return "";
}

}  // namespace

// server_origin is allowed only for fetches and media, in addition to 'self'. Inline styles pass,
// but inline scripts run only once add_script_hashes has listed their hashes.
std::string content_security_policy(std::string_view server_origin) {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; font-src 'self' data:; "
      "connect-src 'self' {0}; frame-src 'self'; "
      "media-src 'self' {0}; object-src 'none'; base-uri 'none'; form-action 'none'; "
      "frame-ancestors 'none'",
      server_origin);
}

// Splits the policy on ';'. In each segment the first whitespace-separated word is the name and
// the rest are sources; empty segments are dropped. The output is rejoined with "; " and single
// spaces, so spacing is normalised even when no hash is added. Example: "script-src 'self' x" with
// hashes h1, h2 becomes "script-src 'self' h1 h2 x".
std::string add_script_hashes(std::string_view policy, const std::vector<std::string>& hashes) {
  struct Directive {
    std::string name;
    std::vector<std::string> sources;
  };
  std::vector<Directive> directives;
  size_t start = 0;
  // The `<=` also parses the segment after the last ';', or the whole policy when it has none.
  while (start <= policy.size()) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view text = policy.substr(start, end - start);
    Directive directive;
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      size_t word = i;
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i == word) break;
      std::string token(text.substr(word, i - word));
      if (directive.name.empty()) {
        directive.name = std::move(token);
      } else {
        directive.sources.push_back(std::move(token));
      }
    }
    if (!directive.name.empty()) directives.push_back(std::move(directive));
    start = end + 1;
  }
  if (!hashes.empty()) {
    auto it = std::find_if(directives.begin(), directives.end(),
                           [](const Directive& d) { return d.name == "script-src"; });
    // Only the first script-src is changed; one is appended when the policy has none.
    if (it == directives.end()) {
      directives.push_back({"script-src", {}});
      it = directives.end() - 1;
    }
    auto self = std::find(it->sources.begin(), it->sources.end(), "'self'");
    if (self == it->sources.end()) self = it->sources.insert(it->sources.begin(), "'self'");
    // at advances after each insertion, so the hashes keep their given order right after 'self'. A
    // hash already present is skipped.
    size_t at = static_cast<size_t>(self - it->sources.begin()) + 1;
    for (const std::string& hash : hashes) {
      if (std::find(it->sources.begin(), it->sources.end(), hash) != it->sources.end()) continue;
      it->sources.insert(it->sources.begin() + static_cast<std::ptrdiff_t>(at++), hash);
    }
  }
  std::string out;
  for (const Directive& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) out += " " + source;
  }
  return out;
}

std::string request_path(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  if (size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    size_t path = address.find('/', scheme + 3);
    address = path == std::string_view::npos ? std::string_view() : address.substr(path);
  }
  if (address.ends_with('/')) address.remove_suffix(1);
  return percent_decode(address);
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  // Only the last path component is searched for a dot, so a dot in a folder name is never read as
  // the extension.
  std::string_view name = path.substr(
      path.find_last_of("/\\") == std::string_view::npos ? 0 : path.find_last_of("/\\") + 1);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string_view::npos ? "" : ascii_lower(name.substr(dot + 1));
  if (extension == "css" || extension == "less" || extension == "sass" || extension == "styl")
    return "text/css";
  if (extension == "csv") return "text/csv";
  if (extension == "html") return "text/html";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "json") return "application/json";
  if (extension == "jsonld") return "application/ld+json";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "txt") return "text/plain";
  // The extensions above are decided before any sniffing. The ones below count only when the bytes
  // show no known type. No extension, or "bin", gives octet-stream; any other unlisted extension
  // gives text/html.
  if (std::string_view sniffed = sniff(bytes); !sniffed.empty()) return std::string(sniffed);
  if (extension == "ico") return "image/vnd.microsoft.icon";
  if (extension == "mp4") return "video/mp4";
  if (extension == "rtf") return "application/rtf";
  if (dot == std::string_view::npos || extension == "bin") return "application/octet-stream";
  return "text/html";
}

AssetResponse serve_asset(const EmbeddedAssets& assets, std::string_view address,
                          std::string_view origin, std::string_view policy) {
  std::string path = request_path(address);
  path = path.empty() ? "index.html" : path.substr(1);

  std::string found_key;
  std::optional<std::string> bytes;
  // Example: "/docs" tries "/docs", "/docs.html", "/docs/index.html" and finally "/index.html", so
  // any path that matches nothing is served the root index.html.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    found_key = key_of(candidate);
    bytes = assets.get(found_key);
    if (bytes) break;
  }

  AssetResponse response;
  response.allow_origin = std::string(origin);
  // Reached only when even the root index.html is absent from the store.
  if (!bytes) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: " + path;
    return response;
  }
  // Whether the response is HTML is decided by the key that was found, not by the requested path.
  // Only HTML responses get a policy, holding the hashes stored for that key.
  if (found_key.ends_with(".html")) {
    *bytes = repair_utf8(*bytes);
    response.content_security_policy = add_script_hashes(policy, assets.hashes(found_key));
  }
  // The type uses the requested path, not the found key. For "/docs" served from index.html, the
  // path has no extension, so sniffing the bytes finds text/html.
  response.content_type = content_type_for(path, *bytes);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace vellumark
