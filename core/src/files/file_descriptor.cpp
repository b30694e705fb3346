/*
 * Closes the owned descriptor when destroyed or overwritten by a move; -1 marks one that owns
 * nothing.
 */
#include "files/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace vellumark {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int FileDescriptor::close_now() {
  int rc = ::close(fd_);
  // Set even when close fails, so the destructor never closes the number again.
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

}  // namespace vellumark
