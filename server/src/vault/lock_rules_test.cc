/*
 * Checks the lock rules against fixed cases: the opening window, the counting of code failures,
 * and how area settings bound the policy. All times are offsets from one fixed instant t0.
 */
#include "vault/lock_rules.h"

#include <gtest/gtest.h>

namespace velkor::vault {
namespace {

using namespace std::chrono_literals;
// Any fixed instant works, because every case only adds offsets to t0.
const TimePoint t0 = TimePoint(std::chrono::seconds(1'800'000'000));

TEST(LockRules, OpenUntilFourHoursOrIdlePlusGrace) {
  struct Case {
    OpenState state;
    std::chrono::seconds idle;
    std::chrono::seconds later;
    bool open;
  };
  // With idle 900 s the limit is 900 + 120 grace = 1020 s after the last sign of life. A heartbeat
  // at 3000 s moves it to 4020 s, while at 14400 s the four-hour cap wins over a heartbeat at
  // 14000 s.
  const Case cases[] = {
      {{}, 900s, 0s, false},          // never opened
      {{t0, {}}, 900s, 1019s, true},  // idle 900 s + 120 s grace
      {{t0, {}}, 900s, 1020s, false},
      {{t0, t0 + 3000s}, 900s, 3000s + 1019s, true},  // a heartbeat moves the idle limit
      {{t0, t0 + 14000s}, 900s, 14399s, true},
      {{t0, t0 + 14000s}, 900s, 14400s, false},  // four hours, whatever the heartbeats
      {{t0, {}}, 60s, 179s, true},
      {{t0, {}}, 60s, 180s, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_open(c.state, c.idle, t0 + c.later), c.open) << c.later.count() << " s after opening";
}

TEST(LockRules, OneTypedCodeTriedOnEveryWayCountsOnce) {
  std::vector<std::string> failed;
  std::vector<bool> counted;
  // One typo over three ways, then the next typo starts again at the first way.
  for (const char* way : {"a", "b", "c", "a", "b", "c", "b"}) counted.push_back(code_failure_counts(failed, way));
  // The fourth call ("a" again) counts because its way already failed in the current pass. The
  // final "b" counts because the preceding counted failure had reset the list to {a, b, c}, which
  // contains b.
  EXPECT_EQ(counted, (std::vector<bool>{true, false, false, true, false, false, true}));
}

TEST(LockRules, StrictestAreaRuleBoundsThePolicy) {
  // The unparseable "kaputt" is ignored, so the shortest idle time is 600.
  AreaRule rule = strictest_rule({Json{{"tresor_leerlauf_s", "1800"}}, Json{{"tresor_leerlauf_s", "600"}},
                                  Json{{"tresor_bei_pause", "true"}}, Json{{"tresor_leerlauf_s", "kaputt"}}});
  EXPECT_EQ(rule.idle_s, 600);
  EXPECT_TRUE(rule.on_pause);
  EXPECT_TRUE(any_area_requires({Json::object(), Json{{"tresor_pflicht", "true"}}}));
  EXPECT_FALSE(any_area_requires({Json{{"tresor_pflicht", "false"}}}));

  // The own 3600 s is capped to the area's 600, and the own false for pausing is overridden by the
  // area.
  Policy p = effective_policy(3600, false, rule);
  EXPECT_EQ(p.idle_s, 600);
  EXPECT_TRUE(p.on_pause);
  EXPECT_EQ(effective_policy({}, {}, AreaRule{}).idle_s, 900);

  // 900 is looser than the area's 600, and false for pausing is refused while the area requires
  // it. Both are rejected.
  EXPECT_FALSE(apply_policy_patch(p, Json{{"tresor_leerlauf_s", 900}}, rule));
  EXPECT_FALSE(apply_policy_patch(p, Json{{"tresor_bei_pause", false}}, rule));
  auto stricter = apply_policy_patch(p, Json{{"tresor_leerlauf_s", 300}}, rule);
  ASSERT_TRUE(stricter);
  EXPECT_EQ(stricter->idle_s, 300);
  // With an empty AreaRule, the upper bound of 14400 s and pausing switched off are both accepted.
  auto free = apply_policy_patch(Policy{}, Json{{"tresor_leerlauf_s", 14400}, {"tresor_bei_pause", false}}, {});
  ASSERT_TRUE(free);
  EXPECT_FALSE(free->on_pause);
}

}  // namespace
}  // namespace velkor::vault
