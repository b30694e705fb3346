#pragma once
// A running SHA-256 of bytes that pass by in pieces (a download as it arrives, a file as it is
// read), by OpenSSL.

#include <span>
#include <string>

struct evp_md_ctx_st;

namespace vellumark {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when OpenSSL could not start the digest (no memory): hex() would then give all zeros.
  bool ready() const { return context_ != nullptr; }
  void update(std::span<const unsigned char> bytes);
  void update(std::span<const char> bytes);
  // The digest of everything given, as 64 lower-case hexadecimal digits. When OpenSSL had no
  // memory to start with, all zeros, which no expected digest names.
  std::string hex();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace vellumark
