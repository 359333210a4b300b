// A progress file of nearly 16 MiB, the most that is read, of as many keys as it holds beside the
// game's own. With "read", reads it once; otherwise opens it and saves a win, as the game would.
// Its figures: how long that took, and its peak memory.

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

#include "figures.h"
#include "many_keys.h"
#include "platform/store/file_store.h"
#include "platform/store/store_files.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace {

void open_and_save(const std::filesystem::path& file) {
  tests::WarningLog log;
  {
    platform::FileStore store(file, log);
    if (store.get_int("Get_Level") != 5) throw std::runtime_error("the level was not read");
    store.set_int("Get_Level", 6);
    store.set_int("Get_Current_Level", 7);
    store.flush();
  }
  if (!log.warnings.empty()) throw std::runtime_error(log.warnings.front());
}

void read(const std::filesystem::path& file) {
  std::error_code error;
  if (!platform::store_files::read_plain_file(file, error)) {
    throw std::runtime_error(error.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const tests::ScratchFolder folder;
  const std::filesystem::path file = folder / "progress";
  {
    // A line at a time, so that the text counts for nothing in the peak.
    std::ofstream out(file, std::ios::binary);
    const std::string own = "isRunMoreThanOnce=true\nGet_Level=5\nGet_Current_Level=6\n";
    out << own;
    bench::write_many_keys(out, own.size(), platform::store_text::longest, 1);
  }

  const auto start = std::chrono::steady_clock::now();
  if (argc > 1 && std::string(argv[1]) == "read") {
    read(file);
  } else {
    open_and_save(file);
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  bench::report_first_frame();
  bench::report_figure("ms", took.count());
  bench::report_peak_memory("peak_MiB");
  return 0;
}
