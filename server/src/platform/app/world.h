// What the server takes from the outside world that tests must be able to fix: the
// wall clock. "Today" decides invoice, due and run dates, "overdue", token and link
// expiry, and the time every row is written with — in C++ and in the database's views
// alike (vk_today(), db/database.h). Bound once at start: the system clock, or the
// clock of the setting test_clock that stands still (test installations only). Code
// below the app takes the clock from its context (rpc, jobs, database), never from
// the system. Read-only once bound; thread-safe.
#pragma once

#include <optional>

#include "common/clock.h"
#include "platform/settings/settings.h"

namespace velkor::app {

struct World {
  const Clock* clock = nullptr;
};

// The world of an installation: a clock standing at settings.test_clock when it is set
// (kept in `test_clock`, which must outlive the world), else the system clock.
inline World bind_world(const Settings& settings, std::optional<FixedClock>& test_clock) {
  if (settings.test_clock) {
    test_clock.emplace(*settings.test_clock);
    return World{&*test_clock};
  }
  return World{&system_clock()};
}

}  // namespace velkor::app
