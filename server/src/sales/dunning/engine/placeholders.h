// The reminder texts' placeholders: {{nummer}}, {{datum}}, {{betrag}}, {{faellig}},
// {{gesamt}}, {{gebuehr}} and {{frist}}, replaced in one pass from left to right. Any
// other double-braced name stays as written, and an inserted value is never scanned
// again (a number containing "{{frist}}" stays as it is). Pure; thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/dates.h"

namespace velkor::sales::dunning {

struct TextValues {
  std::string number;  // empty when none
  std::optional<CivilDate> issue_date;
  int64_t open_cents = 0;
  std::optional<CivilDate> due_date;
  int64_t total_cents = 0;
  int64_t fee_cents = 0;
  CivilDate due_by{2000, 1, 1};
};

// The seven names with their display values (dates German numeric, amounts in euro).
std::map<std::string, std::string, std::less<>> placeholder_values(const TextValues& v);

std::string fill_placeholders(std::string_view text, const std::map<std::string, std::string, std::less<>>& values);

}  // namespace velkor::sales::dunning
