#pragma once
// Which servers the program's HTTP clients and its web view trust. A release build trusts the
// system's roots only. A test build (VELLUMARK_AUTOMATION) also reads VELLUMARK_TEST_CA_FILE, a PEM
// file of the tests' loopback servers: the HTTP clients trust the certificate authority in it, and
// the web view, which takes no authority of its own, trusts each certificate in it for the
// loopback hosts (so the tests' servers put their own certificate in the file too).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_folders.h"
#include "app/build_config.h"
#include "net/http_client.h"

namespace vellumark {

// The environment variable that names the test certificate authority (a PEM file).
inline constexpr std::string_view kTestCaFileVariable = "VELLUMARK_TEST_CA_FILE";

// The certificate-authority file to trust: when `test_build` holds and the variable is set to a
// non-empty text, the file it names; otherwise none. Without `test_build` the environment is not
// read at all.
std::optional<std::filesystem::path> test_ca_file(bool test_build = kTestBuild,
                                                  const EnvLookup& env = process_env);

// The options every HTTP client of the program is made with: the defaults, and in a test build
// the test certificate authority in place of the system's roots.
HttpClientOptions program_http_options(bool test_build = kTestBuild,
                                       const EnvLookup& env = process_env);

// What a test build's web view trusts: each certificate in `certificate_file`, for each of
// `hosts`, even where its own checks fail.
struct WebViewTestTrust {
  std::filesystem::path certificate_file;
  std::vector<std::string> hosts;  // "127.0.0.1" and "localhost": the tests' servers only
};

// The web view's test trust: in a test build with the variable set to a non-empty text, the file
// it names for the loopback hosts; otherwise none. Without `test_build` the environment is not
// read at all.
std::optional<WebViewTestTrust> web_view_test_trust(bool test_build = kTestBuild,
                                                    const EnvLookup& env = process_env);

}  // namespace vellumark
