#pragma once
// The maker's server the program talks to (the update manifest, the bank-pack shelf, and the
// page's relay, usage events and help videos): the build's origin, VELLUMARK_SERVER. A test build
// (VELLUMARK_AUTOMATION) takes its tests' own server from the environment variable
// VELLUMARK_TEST_SERVER instead, so that every test run puts its servers on ports of their own; a
// release build never reads the variable.

#include <string>
#include <string_view>

#include "app/app_folders.h"
#include "app/build_config.h"
#include "base/result.h"

namespace vellumark {

// The environment variable that names a test build's server origin.
inline constexpr std::string_view kTestServerVariable = "VELLUMARK_TEST_SERVER";

// The server origin: `build_origin`, or in a test build the variable's value when it is set to a
// non-empty text. That value must be a loopback https origin with its port,
// "https://127.0.0.1:<port>" or "https://localhost:<port>" (the hosts the tests' trust covers);
// any other fails with a text that names the variable and the value. Without `test_build` the
// environment is not read at all.
Result<std::string> server_origin(bool test_build = kTestBuild, const EnvLookup& env = process_env,
                                  std::string_view build_origin = kServerOrigin);

}  // namespace vellumark
