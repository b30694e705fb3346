#pragma once
// A whole file mapped into memory, read-only and private, so that it can be read as one range of
// bytes without a copy on the heap: the kernel's page cache holds the pages (they count in the
// process's resident memory while they are mapped), and the mapping goes when the object goes.
// The file must stay as long as it was while it is mapped: one cut short under the mapping
// faults the reader (SIGBUS), so only files in the program's own private folders are mapped.

#include <cstddef>
#include <span>

#include "base/result.h"
#include "files/file_descriptor.h"

namespace vellumark {

class MappedFile {
 public:
  // Maps the whole of the open file `file` at the size it has now. An empty file gives no bytes
  // and makes no mapping. Failure: the operating system's error text; a folder gives EISDIR, as a
  // read would, and anything else that is not a regular file ENODEV, as mmap would.
  static Result<MappedFile> map(const FileDescriptor& file);

  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The file's bytes, valid while this object lives.
  std::span<const unsigned char> bytes() const {
    return {static_cast<const unsigned char*>(address_), size_};
  }

 private:
  MappedFile(void* address, std::size_t size) : address_(address), size_(size) {}

  void* address_;  // null for an empty file
  std::size_t size_;
};

}  // namespace vellumark
