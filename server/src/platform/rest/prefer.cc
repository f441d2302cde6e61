// The Prefer header: comma-separated `name=value` preferences. A preference given
// twice keeps its first value; anything not understood is listed, never an error here.
#include <cstddef>
#include <string>

#include "platform/rest/rest_parser.h"

namespace velkor::rest {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <typename E>
struct Choice {
  std::string_view text;
  E value;
};

// Sets `field` from `value` unless an earlier preference already did; false when the
// value is not one of `choices`.
template <typename E, std::size_t N>
bool choose(E& field, E unset, std::string_view value, const Choice<E> (&choices)[N]) {
  for (const auto& choice : choices) {
    if (choice.text != value) continue;
    if (field == unset) field = choice.value;
    return true;
  }
  return false;
}

// Applies one preference; false when it is not understood.
bool apply(Prefer& p, std::string_view name, std::string_view value) {
  using P = Prefer;
  if (name == "return") {
    return choose(p.return_, P::Return::Unset, value,
                  {Choice<P::Return>{"representation", P::Return::Representation},
                   {"minimal", P::Return::Minimal},
                   {"headers-only", P::Return::HeadersOnly}});
  }
  if (name == "count") {
    return choose(p.count, P::Count::None, value,
                  {Choice<P::Count>{"exact", P::Count::Exact},
                   {"planned", P::Count::Planned},
                   {"estimated", P::Count::Estimated}});
  }
  if (name == "resolution") {
    return choose(p.resolution, P::Resolution::None, value,
                  {Choice<P::Resolution>{"merge-duplicates", P::Resolution::MergeDuplicates},
                   {"ignore-duplicates", P::Resolution::IgnoreDuplicates}});
  }
  if (name == "tx") {
    return choose(p.tx, P::Tx::Unset, value, {Choice<P::Tx>{"commit", P::Tx::Commit}, {"rollback", P::Tx::Rollback}});
  }
  if (name == "missing" || name == "handling") {
    // The non-default value wins over its opposite, whichever comes first.
    const bool set = value == (name == "missing" ? "default" : "strict");
    bool& flag = name == "missing" ? p.missing_default : p.handling_strict;
    flag = flag || set;
    return set || value == (name == "missing" ? "null" : "lenient");
  }
  if (name == "max-affected") {
    if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    if (!p.max_affected) p.max_affected = std::stoll(std::string(value));
    return true;
  }
  if (name == "timezone" && !value.empty()) {
    if (p.timezone.empty()) p.timezone = std::string(value);
    return true;
  }
  return false;
}

}  // namespace

Prefer parse_prefer(std::string_view header) {
  Prefer prefer;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view item = trim(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string_view name = trim(item.substr(0, eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(item.substr(eq + 1));
    if (!apply(prefer, name, value)) prefer.unrecognized.emplace_back(item);
  }
  return prefer;
}

}  // namespace velkor::rest
