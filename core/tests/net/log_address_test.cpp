#include "net/log_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;

// A proxy on loopback that takes each connection, notes its first line ("CONNECT host:port
// HTTP/1.1": where the client asks to be put through to) and closes it, so that every request
// through it fails at once, having said where it was going.
class ConnectRecorder {
 public:
  ConnectRecorder() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(socket_, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~ConnectRecorder() {
    stopping_ = true;
    acceptor_.join();
    ::close(socket_);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The first lines noted since the last call, oldest first.
  std::vector<std::string> take() {
    std::lock_guard held(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string line;
      char c = 0;
      while (line.size() < 4096 && ::recv(connection, &c, 1, 0) == 1 && c != '\n') line += c;
      if (line.ends_with('\r')) line.pop_back();
      {
        // Noted before the close, which ends the client's request.
        std::lock_guard held(mutex_);
        lines_.push_back(line);
      }
      ::close(connection);
    }
  }

  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sets an environment variable (or removes it, for nullopt) for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An address of 100,000 characters: a path that never ends.
const std::string kEndlessAddress = "https://host.example/" + std::string(100'000 - 21, 'p');

// Each address as the log shows it, and where the HTTP client, given it, asks to be put through
// ("" when it goes nowhere: an address the library refuses, or one whose scheme the client does
// not speak). The log shows the host that is contacted and nothing of who asks or what for.
const struct {
  std::string url;
  std::string logged;
  std::string contacted;
} kAddresses[] = {
    {"https://vellumark.example/promo/update-manifest.json",
     "https://vellumark.example/promo/update-manifest.json", "vellumark.example:443"},
    {"https://anna:secret@vellumark.example:8443/promo/index.signed.json",
     "https://vellumark.example:8443/promo/index.signed.json", "vellumark.example:8443"},
    {"https://anna@vellumark.example/promo/", "https://vellumark.example/promo/",
     "vellumark.example:443"},
    // A password holding "?" or "#", read by hand as the end of the authority, left the login
    // and the start of the password in the log; the library refuses such an address.
    {"https://ivan:Se?cret1@host.example/x", "…", ""},
    {"https://ivan:Se#cret1@host.example/x", "…", ""},
    {"https://anna:se/cr@et@host.example/x", "…", ""},
    // No scheme: the library takes the text before ":" as a user, not as a scheme.
    {"ivan:pw@host.example/x", "http://host.example/x", ""},
    {"ivan@host.example/x?client=Петрова", "http://host.example/x", ""},
    {"mailto:petrova@example.ru?body=паспорт", "http://example.ru/", ""},
    // An "@" in the path is no login, and a "\" before an "@" makes what follows the host.
    {"https://host.example/p@th/x", "https://host.example/p@th/x", "host.example:443"},
    {"https://host.example\\@other.host/x", "https://other.host/x", "other.host:443"},
    // A query or a fragment may name the client.
    {"https://host.example/m.json?client=Петрова&phone=79120001122#Анна",
     "https://host.example/m.json", "host.example:443"},
    {"https://host.example#Петрова", "https://host.example/", "host.example:443"},
    {"https://host.example?Петрова@x", "https://host.example/", "host.example:443"},
    // IPv6, ports, percent-encoding as the library reads them.
    {"https://user@[::1]:8443/v6?q=1#f", "https://[::1]:8443/v6", "[::1]:8443"},
    {"https://host.example:443/x", "https://host.example:443/x", "host.example:443"},
    {"https://ho%73t.example/%D0%9F%20x?q", "https://host.example/%D0%9F%20x", "host.example:443"},
    // The blanks the HTTP client drops around an address.
    {" \thttps://anna:pw@host.example/x?q=1 \n", "https://host.example/x", "host.example:443"},
    // What the library cannot read at all.
    {"data:text/calendar,Петрова", "…", ""},
    {"Петрова Анна 4512 654321", "…", ""},
    {"https://host example/", "…", ""},
    {"", "…", ""},
    {kEndlessAddress, "https://host.example/" + std::string(kLongestLoggedAddress - 22, 'p') + "…",
     "host.example:443"},
};

// The log's form of each address, and the address the HTTP client itself reports when its
// request fails: the same text, naming the host the client really asked for.
TEST(LogAddress, ShowsWhereTheHttpClientGoesAndNothingOfWhoOrWhat) {
  ConnectRecorder proxy;
  // The client goes through the proxy named in the environment, as libcurl does for any program.
  const ScopedVariable via("https_proxy", proxy.address());
  const ScopedVariable everywhere("no_proxy", std::nullopt);
  const ScopedVariable everywhere_too("NO_PROXY", std::nullopt);
  HttpClientOptions options;
  options.timeout = 10s;
  auto client = make_http_client(options);
  ASSERT_TRUE(client.has_value()) << client.error();

  for (const auto& c : kAddresses) {
    SCOPED_TRACE(c.url.substr(0, 80));
    const std::string logged = address_for_log(c.url);
    EXPECT_EQ(logged, c.logged);
    EXPECT_LE(logged.size(), kLongestLoggedAddress * 4);  // UTF-8: four bytes a character at most
    for (const char* hidden : {"ivan", "anna", "Se", "secret", "cret", "Петрова", "79120001122",
                               "client", "?", "#", "user", "pw"}) {
      EXPECT_EQ(logged.find(hidden), std::string::npos) << hidden;
    }

    auto response = (*client)->get(c.url);
    ASSERT_FALSE(response.has_value());
    EXPECT_TRUE(response.error().trail.starts_with("GET " + logged + ": "))
        << response.error().trail.substr(0, 300);
    const std::vector<std::string> asked = proxy.take();
    if (c.contacted.empty()) {
      EXPECT_TRUE(asked.empty()) << asked.front();
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{"CONNECT " + c.contacted + " HTTP/1.1"});
    }
  }
}

}  // namespace
}  // namespace vellumark
