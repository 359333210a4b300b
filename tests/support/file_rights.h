#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tests {

// Holds the calling thread to the files' modes and owners, as a player is, even where the tests run
// as root: capabilities belong to a thread. Whether it could.
inline bool hold_to_file_modes() {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, capabilities) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    capabilities[capability / 32].effective &= ~(1u << capability % 32);
  }
  return syscall(SYS_capset, &header, capabilities) == 0;
}

}  // namespace tests
