#pragma once
// Which servers the program's HTTP clients trust. A release build trusts the system's roots only.
// A test build (VELLUMARK_AUTOMATION) also reads VELLUMARK_TEST_CA_FILE, the certificate authority
// of the tests' loopback servers; the web view's trust asks the same function.

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/app_folders.h"
#include "lib/build_config.h"
#include "updater/http_client.h"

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

}  // namespace vellumark
