// A game that only saves, for the tests of a shared progress file:
//   keysneak-store-writer FILE KEY COUNT [LOCK_PATIENCE_MS SETTLING_MS]
// Says "ready" once it has opened the store. At each "go" it sets KEY to the next COUNT numbers,
// 1, 2, ... at first, saving each, and says "saved"; at any other line it closes the store and
// ends. Warnings come as lines that begin with "warning ". With KEYSNEAK_SHIM_NO_STDIN set, it
// runs as a game whose standard input is closed, taking its orders on another descriptor.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/store/file_store.h"

namespace {

struct LineLog final : platform::Log {
  void debug(std::string_view, std::string_view) override {}
  void warn(std::string_view text) override { std::cout << "warning " << text << std::endl; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::cerr << "usage: keysneak-store-writer FILE KEY COUNT [LOCK_PATIENCE_MS SETTLING_MS]\n";
    return 2;
  }
  const std::string key = argv[2];
  const int count = std::stoi(argv[3]);
  platform::StoreTiming timing;
  if (argc == 6) {
    timing.lock_patience = std::chrono::milliseconds(std::stoi(argv[4]));
    timing.settling_time = std::chrono::milliseconds(std::stoi(argv[5]));
  }
  // The same pipe, opened again on a descriptor of its own.
  std::ifstream moved;
  if (std::getenv("KEYSNEAK_SHIM_NO_STDIN")) {
    moved.open("/dev/stdin");
    close(STDIN_FILENO);
  }
  std::istream& orders = moved.is_open() ? moved : std::cin;
  LineLog log;
  {
    platform::FileStore store(argv[1], log, timing);
    std::cout << "ready" << std::endl;
    int value = 0;
    for (std::string line; std::getline(orders, line) && line == "go";) {
      for (const int last = value + count; value < last;) {
        store.set_int(key, ++value);
        store.flush();
      }
      std::cout << "saved" << std::endl;
    }
  }
  return 0;
}
