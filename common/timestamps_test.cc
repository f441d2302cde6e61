/*
 * Runs each input through normalize_timestamp and compares the result with the expected UTC text,
 * or with nullopt for a missing time, an impossible date or hour, trailing text, or words.
 */
#include "common/timestamps.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(Timestamps, NormalizesZonesToUtcWithMilliseconds) {
  // The -01:00 case crosses midnight and the year boundary after conversion to UTC.
  std::pair<std::string, std::optional<std::string>> cases[] = {
      {"2026-12-14T10:30:00+01:00", "2026-12-14T09:30:00.000Z"},
      {"2026-12-14T09:30:00.5Z", "2026-12-14T09:30:00.500Z"},
      {"2026-12-14 09:30", "2026-12-14T09:30:00.000Z"},
      {"2026-12-15T00:30:00.123456+0200", "2026-12-14T22:30:00.123Z"},
      {"2026-12-31T23:30:00-01:00", "2027-01-01T00:30:00.000Z"},
      {"2026-12-14", std::nullopt},
      {"2026-02-30T10:00:00Z", std::nullopt},
      {"2026-12-14T25:00:00Z", std::nullopt},
      {"2026-12-14T10:00:00Zx", std::nullopt},
      {"gestern", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_timestamp(in), out) << in;
}

}  // namespace
}  // namespace velkor
