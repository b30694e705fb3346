#include "files/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/os_error.h"

namespace vellumark {

Result<MappedFile> MappedFile::map(const FileDescriptor& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(os_failure(errno, "look at the opened file"));
  if (!S_ISREG(info.st_mode)) {
    return fail(os_failure(S_ISDIR(info.st_mode) ? EISDIR : ENODEV, "map the opened file"));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of 0: an empty file is simply no bytes.
  if (size == 0) return MappedFile(nullptr, 0);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (address == MAP_FAILED) return fail(os_failure(errno, "map the opened file"));
  // Readers go front to back once: read ahead, and let the pages behind go first.
  ::madvise(address, size, MADV_SEQUENTIAL);
  return MappedFile(address, size);
}

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(address_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept : address_(other.address_), size_(other.size_) {
  other.address_ = nullptr;
  other.size_ = 0;
}

}  // namespace vellumark
