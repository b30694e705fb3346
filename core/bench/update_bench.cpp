// Downloading, verifying and writing a 100 MB installer from a loopback HTTPS server, as
// download_update does (without starting it): the time of the whole run, and how much the
// process's peak memory grows on the way. The download and its digest stream in bounded pieces;
// the signature is checked over the file mapped into memory, whose pages (the page cache's, not
// the heap's) count in the resident memory while they are mapped, so the growth is about the
// installer's size. Run by hand: build/test/bench/update_bench.
//
// The server runs in a child process made before anything else, so its copy of the installer is
// not counted. The updates folder is a fresh folder under the current directory (a real disk, so
// the flush before the rename is paid for), removed at the end.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/hex.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "updater/update_download.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kInstallerBytes = 100 * 1000 * 1000;

// What the parent learns from the server child.
struct Served {
  fs::path folder;          // certificates and the updates folder
  UpdateManifest manifest;  // the installer's address, digest and signature
  PublicKey key{};
  pid_t server = -1;
};
Served served;

// "VmHWM" (peak) or "VmRSS" (now) of this process, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(line.find(':') + 1));
  }
  return -1;
}

// The child: makes the certificates and the installer, serves it, tells the parent the manifest
// and the key through `pipe_out`, and serves until killed.
[[noreturn]] void serve_installer(const fs::path& folder, int pipe_out) {
  test_support::make_test_certificates(folder);
  std::string installer(kInstallerBytes, '\0');
  for (std::size_t i = 0; i < installer.size(); ++i) {
    installer[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  test_support::TestSigner signer;
  const std::string response = test_support::http_response(200, "OK", installer);
  test_support::TlsTestServer server(folder, [&](const std::string&) { return response; });
  const std::string message = server.origin() + "/setup.run\n" +
                              test_support::sha256_hex(installer) + "\n" + signer.sign(installer) +
                              "\n" + to_hex(signer.public_key()) + "\n";
  if (::write(pipe_out, message.data(), message.size()) < 0) std::_Exit(1);
  ::close(pipe_out);
  for (;;) ::pause();
}

void start_server() {
  served.folder = fs::current_path() / ("update-bench-" + std::to_string(::getpid()));
  fs::create_directories(served.folder);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  served.server = ::fork();
  if (served.server == 0) {
    ::close(pipe_fds[0]);
    serve_installer(served.folder, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  std::string lines[4];
  std::size_t start = 0;
  for (std::string& line : lines) {
    const std::size_t end = text.find('\n', start);
    line = text.substr(start, end - start);
    start = end + 1;
  }
  served.manifest = UpdateManifest{"0.3.0", lines[0], lines[1], lines[2], "", ""};
  served.key = *decode_public_key(lines[3], kUpdateKeySizeMessage);
}

void BM_DownloadVerifyAndWriteInstaller(benchmark::State& state) {
  InstallerDownload settings;
  settings.http.ca_bundle = served.folder / "ca.pem";
  settings.updates_dir = served.folder / "updates";
  settings.key = served.key;
  long growth_kib = 0;
  for (auto _ : state) {
    // Reset the peak to what the process holds now, then see how far one run lifts it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kib("VmRSS:");
    Result<fs::path> installer = download_installer(served.manifest, settings);
    if (!installer) {
      state.SkipWithError(installer.error().trail.c_str());
      return;
    }
    growth_kib = std::max(growth_kib, status_kib("VmHWM:") - before);
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024.0;
  state.counters["installer_MB"] = static_cast<double>(kInstallerBytes) / 1e6;
}
BENCHMARK(BM_DownloadVerifyAndWriteInstaller)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  vellumark::start_server();  // before any thread exists
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::kill(vellumark::served.server, SIGKILL);
  ::waitpid(vellumark::served.server, nullptr, 0);
  std::filesystem::remove_all(vellumark::served.folder);
  return 0;
}
