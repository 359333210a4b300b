#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tests {

// The descriptor that the next file opened would have.
inline int lowest_free_descriptor() {
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(descriptor);
  return descriptor;
}

// What each of a process's descriptors leads to, by number: "self" for this one's, which include
// the folder that is read for them.
inline std::vector<std::filesystem::path> open_files(const std::string& process = "self") {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& descriptor :
       std::filesystem::directory_iterator("/proc/" + process + "/fd")) {
    files.push_back(std::filesystem::read_symlink(descriptor.path()));
  }
  return files;
}

}  // namespace tests
