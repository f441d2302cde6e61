#include "common/timestamps.h"

#include <cstdio>

namespace velkor {

std::string iso_timestamp(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  auto days = floor<std::chrono::days>(at);
  year_month_day ymd(days);
  auto ms = duration_cast<milliseconds>(at - days).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

std::string now_iso() { return iso_timestamp(std::chrono::system_clock::now()); }

}  // namespace velkor
