/*
 * Chooses the server origin. A release build always takes the build's origin, while a test build
 * takes VELLUMARK_TEST_SERVER when it is set and is https to a loopback host with a port.
 */
#include "app/server_origin.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>

namespace vellumark {
namespace {

// The port of "<host>:<port>" after one of the loopback hosts, or nullopt when `rest` is not that.
std::optional<int> loopback_port(std::string_view rest) {
  for (std::string_view host : {"127.0.0.1:", "localhost:"}) {
    if (!rest.starts_with(host)) continue;
    std::string_view digits = rest.substr(host.size());
    // A leading zero is rejected, so "0" and "08080" fail. from_chars must also consume every
    // character, so "8080/" fails, and 70000 then fails the range check.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> server_origin(bool test_build, const EnvLookup& env,
                                  std::string_view build_origin) {
  if (!test_build) return std::string(build_origin);
  std::optional<std::string> named = env(kTestServerVariable);
  // An empty value counts as unset and falls back to the build origin.
  if (!named || named->empty()) return std::string(build_origin);
  constexpr std::string_view kScheme = "https://";
  if (!named->starts_with(kScheme) ||
      !loopback_port(std::string_view(*named).substr(kScheme.size()))) {
    return fail(
        fmt::format("{}=\"{}\" is no loopback https origin with a port (https://127.0.0.1:<port>)",
                    kTestServerVariable, *named));
  }
  return *named;
}

}  // namespace vellumark
