#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace tests {

// The descriptor that the next file opened would have.
inline int lowest_free_descriptor() {
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(descriptor);
  return descriptor;
}

}  // namespace tests
