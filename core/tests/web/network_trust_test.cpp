/*
 * Checks how a test build takes extra certificate trust from VELLUMARK_TEST_CA_FILE and how a
 * release build ignores it. FakeEnv stands in for the environment and counts lookups, so the tests
 * can show a release build never reads the variable. A local TLS server signed by the test
 * authority is reached with the test options and refused with the release options.
 */
#include "web/network_trust.h"

#include <gtest/gtest.h>

#include <map>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "net/tls_test_server.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// An environment of set variables that counts how often it is read.
struct FakeEnv {
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, std::string, std::less<>> values;
  int reads = 0;
  // The lambda captures this, so the FakeEnv must outlive every lookup it hands out. Each call
  // counts as one read.
  EnvLookup lookup() {
    return [this](std::string_view name) -> std::optional<std::string> {
      ++reads;
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  }
};

TEST(TestCaFile, IsReadOnlyInATestBuild) {
  FakeEnv env;
  env.values["VELLUMARK_TEST_CA_FILE"] = "/tmp/ca.pem";
  EXPECT_EQ(test_ca_file(true, env.lookup()), fs::path("/tmp/ca.pem"));
  EXPECT_EQ(env.reads, 1);

  // A release build never looks at the variable.
  EXPECT_EQ(test_ca_file(false, env.lookup()), std::nullopt);
  // In a release build, program_http_options takes no bundle from the variable either. The read
  // count stays at 1 across both release calls.
  EXPECT_EQ(program_http_options(false, env.lookup()).ca_bundle, std::nullopt);
  EXPECT_EQ(env.reads, 1);

  // An empty value is treated like a missing one.
  env.values["VELLUMARK_TEST_CA_FILE"] = "";
  EXPECT_EQ(test_ca_file(true, env.lookup()), std::nullopt);
  env.values.clear();
  EXPECT_EQ(test_ca_file(true, env.lookup()), std::nullopt);
}

TEST(WebViewTestTrust, NamesTheTestFileForTheLoopbackHostsOnlyInATestBuild) {
  FakeEnv env;
  env.values["VELLUMARK_TEST_CA_FILE"] = "/tmp/trust.pem";
  auto trust = web_view_test_trust(true, env.lookup());
  ASSERT_TRUE(trust.has_value());
  EXPECT_EQ(trust->certificate_file, fs::path("/tmp/trust.pem"));
  // Trust is limited to these two loopback names.
  EXPECT_EQ(trust->hosts, (std::vector<std::string>{"127.0.0.1", "localhost"}));

  // A release build trusts nothing more and never looks at the variable.
  const int reads = env.reads;
  EXPECT_EQ(web_view_test_trust(false, env.lookup()), std::nullopt);
  EXPECT_EQ(env.reads, reads);

  env.values.clear();
  EXPECT_EQ(web_view_test_trust(true, env.lookup()), std::nullopt);
}

TEST(ProgramHttpOptions, TrustTheTestServersOnlyInATestBuild) {
  TempDir certificates("trust");
  test_support::make_test_certificates(certificates.path());
  test_support::TlsTestServer server(certificates.path(), [](const std::string&) {
    return std::optional<std::string>(test_support::http_response(200, "OK", "{}"));
  });
  FakeEnv env;
  env.values["VELLUMARK_TEST_CA_FILE"] = (certificates.path() / "ca.pem").string();

  // The test build's options name the test CA bundle, so the handshake with the local server
  // succeeds.
  HttpClientOptions test_options = program_http_options(true, env.lookup());
  auto test_client = make_http_client(test_options);
  ASSERT_TRUE(test_client.has_value()) << test_client.error();
  auto answered = (*test_client)->get(server.origin() + "/manifest.json");
  ASSERT_TRUE(answered.has_value()) << answered.error();
  EXPECT_EQ(answered->status, 200);

  // The same request from a release build's client meets a server it does not trust.
  auto release_client = make_http_client(program_http_options(false, env.lookup()));
  ASSERT_TRUE(release_client.has_value()) << release_client.error();
  auto refused = (*release_client)->get(server.origin() + "/manifest.json");
  ASSERT_FALSE(refused.has_value());
  // Without that bundle the certificate check fails. The error is expected to carry the
  // user-facing connection message and to mention the certificate.
  EXPECT_TRUE(tells(refused.error(),
                    "защищённое соединение с сервером не установлено — проверьте дату и время на "
                    "компьютере или повторите позже",
                    "certificate"));

  // Apart from the trust, both are the program's defaults.
  const HttpClientOptions defaults;
  EXPECT_EQ(test_options.timeout, defaults.timeout);
  EXPECT_EQ(test_options.connect_timeout, defaults.connect_timeout);
  EXPECT_EQ(test_options.max_redirects, defaults.max_redirects);
  EXPECT_EQ(test_options.max_text_bytes, kMaxTextBytes);
}

}  // namespace
}  // namespace vellumark
