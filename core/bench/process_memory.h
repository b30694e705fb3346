#pragma once
// This process's memory as the kernel counts it, for the benchmarks that report how far one step
// raised it: the peak is started afresh before the step, and read after it.

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumark {

// A "Vm...:" line of this process's status in MiB (`field` "VmRSS:" now, "VmHWM:" its peak).
inline double own_memory_mib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
  }
  throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}

// Starts this process's peak afresh from what it holds now: the kernel forgets the old one.
inline void restart_own_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  if (!clear.flush()) throw std::runtime_error("cannot restart the peak (/proc/self/clear_refs)");
}

}  // namespace vellumark
