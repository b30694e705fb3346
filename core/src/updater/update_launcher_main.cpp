// vellumark-update-launcher PID INSTALLER PROGRAM: started by the program after it verified an
// installer; runs it once the program has ended and starts the program again (updater/
// update_launcher.h).

#include <cstdio>
#include <span>

#include "updater/update_launcher.h"

int main(int argc, char** argv) {
  auto order = vellumark::read_launch_order(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!order) {
    std::fprintf(stderr, "vellumark-update-launcher: %s\n", order.error().trail.c_str());
    return 2;
  }
  return vellumark::run_launch(*order);
}
