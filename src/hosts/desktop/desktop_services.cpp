#include "hosts/desktop/desktop_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace hosts {
namespace {

std::filesystem::path from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path home_folder() {
  const std::filesystem::path home = from_environment("HOME");
  const passwd* user = home.empty() ? getpwuid(getuid()) : nullptr;
  return user ? user->pw_dir : home;
}

}  // namespace

void ConsoleLog::debug(std::string_view tag, std::string_view text) {
  if (verbose_) std::cerr << '[' << tag << "] " << text << '\n';
}

void ConsoleLog::warn(std::string_view text) {
  std::cerr << "keysneak: " << text << '\n';
}

std::uint32_t SystemRandom::next() {
  return arc4random();
}

std::filesystem::path progress_file() {
  // By the XDG rules, a relative path there counts as none.
  std::filesystem::path data = from_environment("XDG_DATA_HOME");
  if (!data.is_absolute()) data = home_folder() / ".local/share";
  return data / "keysneak/progress";
}

}  // namespace hosts
