#pragma once

#include <fstream>
#include <iostream>
#include <string>

// What a measured program tells the benchmark: one line at its first frame, then lines of a name
// and a number.
namespace bench {

inline void report_first_frame() {
  std::cout << "shown" << std::endl;
}

// Not from getrusage, whose peak starts at that of the parent process.
inline void report_peak_memory(const char* name) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word && word != "VmHWM:";) {
  }
  double kibibytes = 0;
  status >> kibibytes;
  std::cout << name << ' ' << kibibytes / 1024 << std::endl;
}

}  // namespace bench
