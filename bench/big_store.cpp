// Opens a progress file of nearly 16 MiB, the most that is read, of as many keys as it holds
// beside the game's own, and saves a win as the game would. Its figures: how long that took and
// how long reading the file once takes, and its peak memory and the file's size.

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

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const tests::ScratchFolder folder;
  const std::filesystem::path file = folder / "progress";
  {
    // A line at a time, so that the text counts for nothing in the peak.
    std::ofstream out(file, std::ios::binary);
    const std::string own = "isRunMoreThanOnce=true\nGet_Level=5\nGet_Current_Level=6\n";
    out << own;
    bench::write_many_keys(out, own.size(), platform::store_text::longest, 1);
  }

  const Clock::time_point start = Clock::now();
  tests::WarningLog log;
  {
    platform::FileStore store(file, log);
    if (store.get_int("Get_Level") != 5) throw std::runtime_error("the level was not read");
    store.set_int("Get_Level", 6);
    store.set_int("Get_Current_Level", 7);
    store.flush();
  }
  const double open_and_save = milliseconds_since(start);
  if (!log.warnings.empty()) throw std::runtime_error(log.warnings.front());
  bench::report_first_frame();
  bench::report_figure("open_and_save_ms", open_and_save);
  bench::report_peak_memory("peak_MiB");

  const Clock::time_point reading = Clock::now();
  std::error_code error;
  const auto text = platform::store_files::read_plain_file(file, error);
  bench::report_figure("read_ms", milliseconds_since(reading));
  if (!text) throw std::runtime_error(error.message());
  bench::report_figure("file_MiB", static_cast<double>(text->text.size()) / (1 << 20));
  return 0;
}
