// Finding elements by local name in either e-invoice syntax: a child matches when its
// name equals the wanted name or ends with ":" plus it, so any prefix (or none) works.
// Header-only helpers over pugixml; thread-safe on distinct documents.
#pragma once

#include <initializer_list>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "books/receipts/einvoice_record.h"
#include "books/receipts/einvoice_values.h"

namespace velkor::books::receipts::xml {

inline bool local_name_is(const pugi::xml_node& n, std::string_view want) {
  std::string_view name = n.name();
  if (name == want) return true;
  return name.size() > want.size() && name[name.size() - want.size() - 1] == ':' &&
         name.substr(name.size() - want.size()) == want;
}

inline pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local_name_is(c, name)) return c;
  return {};
}

inline std::vector<pugi::xml_node> children(const pugi::xml_node& parent, std::string_view name) {
  std::vector<pugi::xml_node> out;
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local_name_is(c, name)) out.push_back(c);
  return out;
}

inline pugi::xml_node path(pugi::xml_node node, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (!node) return {};
    node = child(node, name);
  }
  return node;
}

// The attribute by local name (`unitCode`, `currencyID`, `schemeID`).
inline std::string attr(const pugi::xml_node& n, std::string_view name) {
  for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
    std::string_view an = a.name();
    if (an == name || (an.size() > name.size() && an[an.size() - name.size() - 1] == ':' &&
                       an.substr(an.size() - name.size()) == name))
      return trimmed(a.value());
  }
  return {};
}

// Trimmed text of an element; an absent or empty element is nullopt.
inline OptText text(const pugi::xml_node& n) {
  if (!n) return std::nullopt;
  std::string t = trimmed(n.child_value());
  if (t.empty()) return std::nullopt;
  return t;
}

inline OptCents cents(const pugi::xml_node& n) {
  auto t = text(n);
  return t ? amount_cents(*t) : std::nullopt;
}

inline std::optional<double> number(const pugi::xml_node& n) {
  auto t = text(n);
  return t ? number_value(*t) : std::nullopt;
}

// A date from the child `DateTimeString` (`DateString` in a few CII places) or the
// element's own text.
inline OptText date(const pugi::xml_node& n) {
  if (!n) return std::nullopt;
  if (auto inner = child(n, "DateTimeString")) return date_value(inner.child_value());
  if (auto inner = child(n, "DateString")) return date_value(inner.child_value());
  return date_value(n.child_value());
}

}  // namespace velkor::books::receipts::xml
