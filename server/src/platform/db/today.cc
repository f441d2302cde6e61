#include "platform/db/today.h"

#include <cstdint>

#include "common/dates.h"

namespace velkor::db {

std::string server_day(const Clock& clock) {
  // A view calls vk_today() once per row: the zone rules are worked out once a second.
  thread_local const Clock* last_clock = nullptr;
  thread_local int64_t last_second = 0;
  thread_local std::string last_day;
  const auto now = clock.now();
  const auto second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (last_clock != &clock || last_second != second || last_day.empty()) {
    last_day = format_iso(civil_date_at(now));
    last_clock = &clock;
    last_second = second;
  }
  return last_day;
}

}  // namespace velkor::db
