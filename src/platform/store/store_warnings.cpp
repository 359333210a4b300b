/*
 * Holds the set of topics already told, so that a repeated trouble is logged once until passed()
 * or a landed save erases it.
 */
#include "platform/store/store_warnings.h"

namespace platform {

void StoreWarnings::tell(Topic topic, const std::string& text) {
  if (!told_.insert(topic).second) return;
  log_.warn(text);
}

void StoreWarnings::saved(const std::filesystem::path& file) {
  bool stopped = false;
  for (const Topic topic : {Topic::folder, Topic::read, Topic::left_alone, Topic::write,
                            Topic::too_long, Topic::unsettled}) {
    // Asked before passed() erases the topic, or `stopped` would stay false.
    stopped = told_.contains(topic) || stopped;
    passed(topic);
  }
  if (stopped) log_.warn("saving " + file.string() + " works again");
}

}  // namespace platform
