/*
 * Keeps a WebKit inspector variable only under automation, and only when its value is a loopback
 * host, then a colon, then decimal port digits.
 */
#include "web/debug_server_env.h"

#include <arpa/inet.h>

#include <string>

namespace vellumark {

bool keep_inspector_variable(bool automation, std::string_view value) {
  if (!automation) return false;
  size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == value.size()) return false;
  for (char c : value.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
  }
  std::string_view host = value.substr(0, colon);
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  if (inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace vellumark
