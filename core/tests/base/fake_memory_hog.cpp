// A fake recognition program for the memory-limit tests: takes the number of megabytes named by
// the environment variable FAKE_MEGABYTES (writing every byte, so the memory is really used),
// prints "took N MB" and ends with 0. Past a memory limit an allocation fails and it ends as a
// C++ program does on an uncaught std::bad_alloc: by SIGABRT. Its arguments are ignored, so it
// stands in for Tesseract or a PDF utility alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

int main() {
  const char* wanted = std::getenv("FAKE_MEGABYTES");
  const long megabytes = wanted != nullptr ? std::strtol(wanted, nullptr, 10) : 0;
  constexpr long kChunkMegabytes = 16;
  std::vector<std::unique_ptr<char[]>> held;
  for (long taken = 0; taken < megabytes; taken += kChunkMegabytes) {
    held.push_back(std::make_unique<char[]>(kChunkMegabytes << 20));
    std::memset(held.back().get(), 1, kChunkMegabytes << 20);
  }
  std::printf("took %ld MB\n", megabytes);
  return 0;
}
