/*
 * Builds the display values for the seven reminder placeholders and substitutes them into a text.
 * placeholder_values turns a TextValues into name-to-text pairs, leaving an absent issue or due
 * date as an empty string. fill_placeholders walks the text once, copying literal stretches and
 * each recognised value into the output.
 */
#include "sales/dunning/engine/placeholders.h"

#include "common/money.h"

namespace velkor::sales::dunning {

std::map<std::string, std::string, std::less<>> placeholder_values(const TextValues& v) {
  return {{"nummer", v.number},
          {"datum", v.issue_date ? format_german(*v.issue_date) : std::string()},
          {"betrag", format_eur(Cents(v.open_cents))},
          {"faellig", v.due_date ? format_german(*v.due_date) : std::string()},
          {"gesamt", format_eur(Cents(v.total_cents))},
          {"gebuehr", format_eur(Cents(v.fee_cents))},
          {"frist", format_german(v.due_by)}};
}

std::string fill_placeholders(std::string_view text, const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find("{{", i);
    // A missing "{{" or an unclosed one ends the scan, and the final append copies the rest
    // unchanged.
    if (open == std::string_view::npos) break;
    const size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 2, close - open - 2);
    const auto it = values.find(name);
    if (it == values.end()) {
      // Not one of ours: keep "{{" and look again right after it, so "{{{{nummer}}" works.
      out.append(text.substr(i, open + 2 - i));
      i = open + 2;
      continue;
    }
    // Copies the literal text before the match, then the value; resuming after "}}" is why
    // inserted values are never rescanned.
    out.append(text.substr(i, open - i));
    out.append(it->second);
    i = close + 2;
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace velkor::sales::dunning
