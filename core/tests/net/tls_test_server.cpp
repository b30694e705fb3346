#include "net/tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

namespace vellumark::test_support {

namespace fs = std::filesystem;

namespace {

// Turns each failed OpenSSL or socket step into a runtime_error naming that step, so setup stops
// at the first failure.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS setup failed: ") + what);
}

EVP_PKEY* make_key() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  check(key != nullptr, "key");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                long serial) {
  X509* cert = X509_new();
  // Versions count from zero, so 2 is X.509 v3, the version that can carry the extensions added
  // below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert, cert, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    // The address goes in the subject alternative name, where clients verifying the host look for
    // it.
    add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  // Uses the issuer's key when there is one; otherwise the certificate signs itself.
  check(X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
  return cert;
}

void write_pem(const fs::path& path, std::initializer_list<X509*> certs, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "open");
  for (X509* cert : certs) PEM_write_X509(file, cert);
  // A null cipher writes the key unencrypted, so the server can load it without a passphrase.
  if (key) PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
}

}  // namespace

void make_test_certificates(const fs::path& dir) {
  EVP_PKEY* ca_key = make_key();
  X509* ca = make_cert(ca_key, "Vellumark Test CA", nullptr, nullptr, 1);
  EVP_PKEY* server_key = make_key();
  X509* server = make_cert(server_key, "127.0.0.1", ca, ca_key, 2);
  // The server's own certificate goes into the trust file too: the web view cannot take a
  // certificate authority and trusts exactly the certificates it is given.
  write_pem(dir / "ca.pem", {ca, server}, nullptr);
  write_pem(dir / "server.pem", {server}, nullptr);
  // An empty certificate list leaves server.key holding only the private key.
  write_pem(dir / "server.key", {}, server_key);
  X509_free(server);
  X509_free(ca);
  EVP_PKEY_free(server_key);
  EVP_PKEY_free(ca_key);
}

std::string http_response(int status, const std::string& reason, const std::string& body,
                          const std::string& extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra_headers +
         "Connection: close\r\n\r\n" + body;
}

TlsTestServer::TlsTestServer(const fs::path& cert_dir, Handler handler)
    : handler_(std::move(handler)) {
  // A client that stops reading (a refused oversized answer) must not end the test run.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  check(ctx != nullptr, "context");
  check(SSL_CTX_use_certificate_file(ctx, (cert_dir / "server.pem").c_str(), SSL_FILETYPE_PEM) == 1,
        "certificate");
  check(SSL_CTX_use_PrivateKey_file(ctx, (cert_dir / "server.key").c_str(), SSL_FILETYPE_PEM) == 1,
        "private key");
  ssl_ctx_ = ctx;

  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  check(listener_ >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port zero asks the kernel for any free port; getsockname then reads back the port it chose.
  address.sin_port = 0;
  check(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  check(::listen(listener_, 16) == 0, "listen");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TlsTestServer::~TlsTestServer() {
  stopping_ = true;
  // The accept loop sees stopping_ within one 50 ms poll timeout, so this join returns soon after.
  acceptor_.join();
  {
    // The acceptor has already been joined, so no worker can be added while these are joined.
    std::lock_guard lock(workers_mutex_);
    for (std::thread& worker : workers_) worker.join();
  }
  ::close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::string TlsTestServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TlsTestServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // Waiting with a timeout rather than blocking in accept lets the loop recheck stopping_.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) continue;
    std::lock_guard lock(workers_mutex_);
    workers_.emplace_back([this, socket] { serve(socket); });
  }
}

void TlsTestServer::serve(int socket) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
  SSL_set_fd(ssl, socket);
  std::string request;
  if (SSL_accept(ssl) == 1) {
    char buffer[4096];
    // Reads only until the blank line that ends the headers; any body is not waited for. A read
    // error or a closed connection ends the loop early.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // A failed handshake, or a connection that closed before its headers ended, is not counted and
  // gets no answer.
  if (request.find("\r\n\r\n") != std::string::npos) {
    ++requests_;
    // The handler sees only the text before the first CRLF, for example "GET /a HTTP/1.1".
    const std::optional<std::string> response = handler_(request.substr(0, request.find("\r\n")));
    if (response) {
      SSL_write(ssl, response->data(), static_cast<int>(response->size()));
      SSL_shutdown(ssl);
    } else {
      // Silent: hold the connection until the test ends.
      while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  SSL_free(ssl);
  ::close(socket);
}

}  // namespace vellumark::test_support
