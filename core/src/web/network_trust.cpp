/*
 * Reads the test certificate authority from the environment on each call and shapes it into
 * options for the HTTP clients and the web view's trust.
 */
#include "web/network_trust.h"

namespace vellumark {

std::optional<std::filesystem::path> test_ca_file(bool test_build, const EnvLookup& env) {
  if (!test_build) return std::nullopt;
  std::optional<std::string> named = env(kTestCaFileVariable);
  if (!named || named->empty()) return std::nullopt;
  return std::filesystem::path(*named);
}

HttpClientOptions program_http_options(bool test_build, const EnvLookup& env) {
  HttpClientOptions options;
  options.ca_bundle = test_ca_file(test_build, env);
  return options;
}

std::optional<WebViewTestTrust> web_view_test_trust(bool test_build, const EnvLookup& env) {
  std::optional<std::filesystem::path> file = test_ca_file(test_build, env);
  if (!file) return std::nullopt;
  // The web view trusts the file only for these two loopback names and for no other host.
  return WebViewTestTrust{*file, {"127.0.0.1", "localhost"}};
}

}  // namespace vellumark
