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

inline void report_figure(const char* name, double value) {
  std::cout << name << ' ' << value << std::endl;
}

// Not from getrusage, whose peak starts at that of the parent process.
inline void report_peak_memory(const char* name) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word && word != "VmHWM:";) {
  }
  double kibibytes = 0;
  status >> kibibytes;
  report_figure(name, kibibytes / 1024);
}

}  // namespace bench
