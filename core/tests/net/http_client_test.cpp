#include "net/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "net/http_status.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

// What the broker reads when a request fails in the client.
constexpr std::string_view kTimedOut =
    "сервер не ответил вовремя — проверьте подключение к интернету или повторите позже";
constexpr std::string_view kRedirectLoop =
    "сервер перенаправляет запрос по кругу — повторите позже";
constexpr std::string_view kNotHttps =
    "адрес не защищённый (не https) — программа такие адреса не открывает";
constexpr std::string_view kUntrusted =
    "защищённое соединение с сервером не установлено — проверьте дату и время на компьютере или "
    "повторите позже";

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::http_response;
using test_support::sha256_hex;
using test_support::TlsTestServer;

// A server that answers nothing at all: connections wait in its queue and the TLS handshake never
// starts.
class SilentListener {
 public:
  SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 4);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(socket_); }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// An answer without a declared length: the body ends when the server closes the connection.
std::string unsized_response(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
}

std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
  return found;
}

// A fresh certificate authority per test, and a client that trusts it.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::make_test_certificates(dir_);
    options_.ca_bundle = dir_ / "ca.pem";
  }
  std::unique_ptr<HttpClient> client() {
    auto made = make_http_client(options_);
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
  }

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
  EXPECT_TRUE(tells(response.error(), kRedirectLoop, "Maximum (10) redirects followed"));
  EXPECT_EQ(server.requests(), 11);
}

TEST_F(HttpClientTest, StopsAServerThatNeverAnswersAtTheTimeLimit) {
  options_.timeout = 1s;
  TlsTestServer server(dir_, [](const std::string&) { return std::optional<std::string>(); });
  const auto start = std::chrono::steady_clock::now();
  auto response = client()->get(server.origin() + "/manifest.json");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(tells(response.error(), kTimedOut, "timed out"));
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(server.requests(), 1);  // the request went out; the limit covers the whole exchange
}

TEST_F(HttpClientTest, GivesUpOnAServerThatNeverCompletesTheConnectionAtTheConnectionLimit) {
  options_.connect_timeout = 500ms;
  options_.timeout = 20s;
  SilentListener server;
  const auto start = std::chrono::steady_clock::now();
  auto response = client()->get(server.origin() + "/manifest.json");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(tells(response.error(), kTimedOut, "timeout"));
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 5s);
}

TEST_F(HttpClientTest, KeepsTextAnswersUpToSixteenMebibytes) {
  const std::string full(kMaxTextBytes, 'a');
  TlsTestServer server(dir_, [&](const std::string& line) -> std::optional<std::string> {
    if (line.starts_with("GET /full ")) return http_response(200, "OK", full);
    // Declares one byte more than the limit; the client must not wait for the body.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxTextBytes + 1) +
           "\r\nConnection: close\r\n\r\n" + full + "a";
  });
  auto c = client();
  auto kept = c->get(server.origin() + "/full");
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->body.size(), kMaxTextBytes);
  auto refused = c->get(server.origin() + "/more");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "ответ сервера больше 16777216 байт");
}

TEST_F(HttpClientTest, StopsAnAnswerWithoutADeclaredLengthAtTheLimit) {
  options_.max_text_bytes = 1000;
  TlsTestServer server(dir_, [](const std::string& line) -> std::optional<std::string> {
    return unsized_response(std::string(line.starts_with("GET /exact ") ? 1000 : 5000, 'x'));
  });
  auto c = client();
  auto exact = c->get(server.origin() + "/exact");
  ASSERT_TRUE(exact.has_value()) << exact.error();
  EXPECT_EQ(exact->body, std::string(1000, 'x'));
  auto refused = c->get(server.origin() + "/long");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "ответ сервера больше 1000 байт");
}

TEST_F(HttpClientTest, DownloadsStreamIntoAPrivateTemporaryFileThatIsHashedOnTheWay) {
  std::string installer;
  for (int i = 0; installer.size() < 3'000'000; ++i) installer += std::to_string(i) + ";";
  TlsTestServer server(dir_, [&](const std::string& line) -> std::optional<std::string> {
    if (line.starts_with("GET /old ")) {
      return http_response(302, "Found", "", "Location: /setup.run\r\n");
    }
    if (line.starts_with("GET /setup.run ")) return unsized_response(installer);
    return http_response(404, "Not Found", "нет такого файла");
  });
  TempDir folder("downloads");
  auto c = client();

  const fs::path target = folder.path() / "vellumark-0.2.11-setup.run";
  {
    auto file = c->download(server.origin() + "/old", folder.path(), 4'000'000);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->status(), 200);
    EXPECT_EQ(file->size(), installer.size());
    EXPECT_EQ(file->sha256(), sha256_hex(installer));
    EXPECT_EQ(file->path().parent_path(), folder.path());
    struct stat info {};
    ASSERT_EQ(::stat(file->path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(file->move_to(target));
    EXPECT_TRUE(file->path().empty());
  }
  // Moved into place, the file outlives its owner.
  EXPECT_EQ(test_support::read_file(target), installer);
  EXPECT_EQ(entries(folder.path()), std::vector<fs::path>{target});
  fs::remove(target);

  {
    // Any status is an answer for the caller to judge; its body is not kept once dropped.
    auto missing = c->download(server.origin() + "/gone", folder.path(), 4'000'000);
    ASSERT_TRUE(missing.has_value()) << missing.error();
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(test_support::read_file(missing->path()), "нет такого файла");
  }
  EXPECT_TRUE(entries(folder.path()).empty());
}

TEST_F(HttpClientTest, AFailedDownloadLeavesNothingBehind) {
  TlsTestServer server(dir_, [](const std::string& line) -> std::optional<std::string> {
    if (line.starts_with("GET /silent ")) return std::nullopt;
    return unsized_response(std::string(100'000, 'x'));
  });
  TempDir folder("downloads");
  options_.timeout = 1s;
  auto c = client();

  auto capped = c->download(server.origin() + "/big", folder.path(), 99'999);
  ASSERT_FALSE(capped.has_value());
  EXPECT_EQ(capped.error().text, "ответ сервера больше 99999 байт");
  EXPECT_TRUE(entries(folder.path()).empty());

  auto timed_out = c->download(server.origin() + "/silent", folder.path(), 99'999);
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_TRUE(tells(timed_out.error(), kTimedOut, "timed out"));
  EXPECT_TRUE(entries(folder.path()).empty());

  auto nowhere = c->download(server.origin() + "/big", folder.path() / "gone", 200'000);
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(tells_system_cause(nowhere.error(), "", ENOENT));
}

TEST_F(HttpClientTest, NamesEveryStatusByTheRegistrysReasonPhrase) {
  TlsTestServer server(dir_, [](const std::string& line) -> std::optional<std::string> {
    const std::string code = line.substr(5, 3);  // "GET /503 HTTP/1.1"
    return http_response(std::stoi(code), "Whatever The Server Says", "");
  });
  auto c = client();
  const std::pair<int, const char*> cases[] = {
      {200, "200 OK"},
      {301, "301 Moved Permanently"},  // a redirect without a target is an answer
      {404, "404 Not Found"},
      {413, "413 Content Too Large"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {418, "418 <unknown status code>"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) {
    auto response = c->get(server.origin() + "/" + std::to_string(code));
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(http_status_text(response->status), text);
  }
  EXPECT_EQ(http_status_text(0), "0 <unknown status code>");
}

TEST_F(HttpClientTest, ACheckedGetGivesTheBodyOfA2xxAnswerAndNamesAnyOtherStatusAfterItsLabel) {
  TlsTestServer server(dir_, [](const std::string& line) -> std::optional<std::string> {
    const std::string path = line.substr(4, line.find(' ', 4) - 4);  // "GET /404 HTTP/1.1"
    if (path == "/moved") return http_response(302, "Found", "", "Location: /200\r\n");
    const int code = std::stoi(path.substr(1));
    return http_response(code, "Whatever The Server Says", code == 204 ? "" : "body " + path);
  });
  auto c = client();
  const std::pair<std::string, std::string> bodies[] = {
      {"/200", "body /200"}, {"/204", ""}, {"/299", "body /299"}, {"/moved", "body /200"}};
  for (const auto& [path, body] : bodies) {
    Result<std::string> got = checked_get(*c, server.origin() + path, "манифест недоступен");
    ASSERT_TRUE(got.has_value()) << path << ": " << got.error();
    EXPECT_EQ(*got, body) << path;
  }
  const std::pair<std::string, std::string> refusals[] = {
      {"/404", "манифест недоступен: 404 Not Found"},
      {"/500", "манифест недоступен: 500 Internal Server Error"},
      {"/301", "манифест недоступен: 301 Moved Permanently"},
      {"/599", "манифест недоступен: 599 <unknown status code>"},
      {"/300", "манифест недоступен: 300 Multiple Choices"},
  };
  for (const auto& [path, message] : refusals) {
    Result<std::string> got = checked_get(*c, server.origin() + path, "манифест недоступен");
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error().text, message);
  }
  // A request that fails gives the client's own text, without the label.
  Result<std::string> plain = checked_get(*c, "http://127.0.0.1:1/m.json", "манифест недоступен");
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error().text, c->get("http://127.0.0.1:1/m.json").error().text);
  EXPECT_EQ(plain.error().text.find("манифест"), std::string::npos) << plain.error();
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
    EXPECT_TRUE(tells(response.error(), kNotHttps, "not supported"));
  }
  // Nor may a redirect lead away from https.
  auto redirected = c->get(server.origin() + "/start");
  ASSERT_FALSE(redirected.has_value());
  EXPECT_TRUE(tells(redirected.error(), kNotHttps, "not supported"));
}

TEST_F(HttpClientTest, AServerThatIsNotThereIsToldInRussianWithTheClientsWordsInTheTrail) {
  // Port 1 on loopback: nobody listens there.
  auto response = client()->get("https://127.0.0.1:1/manifest.json");
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(tells(response.error(),
                    "сервер не отвечает — проверьте подключение к интернету или повторите позже",
                    "Failed to connect to 127.0.0.1 port 1"));
  EXPECT_TRUE(response.error().trail.starts_with("GET https://127.0.0.1:1/manifest.json: "))
      << response.error();
}

TEST_F(HttpClientTest, TrustsOnlyItsCertificateAuthorities) {
  TlsTestServer server(dir_, [](const std::string&) -> std::optional<std::string> {
    return http_response(200, "OK", "x");
  });
  options_.ca_bundle.reset();  // the system's roots do not know the test CA
  auto response = client()->get(server.origin() + "/");
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(tells(response.error(), kUntrusted, "certificate"));
}

}  // namespace
}  // namespace vellumark
