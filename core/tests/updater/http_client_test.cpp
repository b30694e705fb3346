/*
 * Tests the HTTP client against a local TLS server whose handler turns each request line into a
 * reply, or into none (nullopt), with a certificate authority made afresh in a temporary folder
 * for every test. Each test starts a server, then takes a client built from options_ as they stand
 * at that moment, so a test changes options_ before calling client(). The checks cover redirects
 * followed up to a limit of ten, a non-200 status handed back unjudged, one time limit over the
 * whole exchange, refusal of every scheme but https even through a redirect, and trust in the
 * configured authorities alone.
 */
#include "updater/http_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/temp_dir.h"
#include "updater/tls_test_server.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::http_response;
using test_support::TlsTestServer;

// A fresh certificate authority per test, and a client that trusts it.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client trusts the ca.pem written here, in the same folder that every TlsTestServer is
    // given.
    test_support::make_test_certificates(dir_);
    options_.ca_bundle = dir_ / "ca.pem";
  }
  std::unique_ptr<HttpClient> client() {
    // A new client on each call, so options_ set before this call take effect and later changes do
    // not.
    auto made = make_http_client(options_);
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
  }

  // Members are built in the order they are declared, so the folder exists before dir_ copies its
  // path.
  TempDir scratch_{"tls"};
  const fs::path dir_ = scratch_.path();
  HttpClientOptions options_;
};

TEST_F(HttpClientTest, FetchesABodyAndFollowsRedirectsOverHttps) {
  TlsTestServer server(dir_, [](const std::string& line) -> std::optional<std::string> {
    if (line.starts_with("GET /old ")) {
      return http_response(302, "Found", "", "Location: /manifest.json\r\n");
    }
    if (line.starts_with("GET /manifest.json ")) {
      return http_response(200, "OK", R"({"version":"0.2.11"})");
    }
    return http_response(404, "Not Found", "нет");
  });
  auto c = client();
  auto response = c->get(server.origin() + "/old");
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"version":"0.2.11"})");

  // The same client serves the next request; a status other than 200 is the caller's to judge.
  auto missing = c->get(server.origin() + "/nothing");
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "нет");
}

TEST_F(HttpClientTest, GivesUpAfterTenRedirects) {
  TlsTestServer server(dir_, [](const std::string&) -> std::optional<std::string> {
    return http_response(302, "Found", "", "Location: /again\r\n");
  });
  auto response = client()->get(server.origin() + "/start");
  ASSERT_FALSE(response.has_value());
  EXPECT_NE(response.error().find("Maximum (10) redirects followed"), std::string::npos)
      << response.error();
  // Eleven requests: the first, then ten redirects followed; the eleventh reply's redirect goes
  // past the limit.
  EXPECT_EQ(server.requests(), 11);
}

TEST_F(HttpClientTest, StopsAServerThatNeverAnswersAtTheTimeLimit) {
  options_.timeout = 1s;
  // A handler that gives nullopt leaves the request unanswered, so only the time limit ends it.
  TlsTestServer server(dir_, [](const std::string&) { return std::optional<std::string>(); });
  const auto start = std::chrono::steady_clock::now();
  auto response = client()->get(server.origin() + "/manifest.json");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(response.has_value());
  EXPECT_NE(response.error().find("timed out"), std::string::npos) << response.error();
  // Bounds around the 1 s limit, with slack for a slow machine.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(server.requests(), 1);  // the request went out; the limit covers the whole exchange
}

TEST_F(HttpClientTest, RefusesEveryAddressThatIsNotHttps) {
  TlsTestServer server(dir_, [&](const std::string&) -> std::optional<std::string> {
    return http_response(302, "Found", "", "Location: http://127.0.0.1:1/plain\r\n");
  });
  auto c = client();
  for (const std::string& url :
       {std::string("http://127.0.0.1:1/manifest.json"), std::string("file:///etc/passwd"),
        std::string("ftp://127.0.0.1/")}) {
    auto response = c->get(url);
    ASSERT_FALSE(response.has_value()) << url;
    // Each address fails on its scheme: the error must say "not supported", not report a failed
    // connection.
    EXPECT_NE(response.error().find("not supported"), std::string::npos) << response.error();
  }
  // Nor may a redirect lead away from https.
  auto redirected = c->get(server.origin() + "/start");
  ASSERT_FALSE(redirected.has_value());
  EXPECT_NE(redirected.error().find("not supported"), std::string::npos) << redirected.error();
}

TEST_F(HttpClientTest, TrustsOnlyItsCertificateAuthorities) {
  TlsTestServer server(dir_, [](const std::string&) -> std::optional<std::string> {
    return http_response(200, "OK", "x");
  });
  // Cleared before client() builds the client, so this client has no test authority to trust.
  options_.ca_bundle.reset();  // the system's roots do not know the test CA
  auto response = client()->get(server.origin() + "/");
  ASSERT_FALSE(response.has_value());
  EXPECT_NE(response.error().find("certificate"), std::string::npos) << response.error();
}

}  // namespace
}  // namespace vellumark
