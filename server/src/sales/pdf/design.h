// The design record of a printed document: sizes, spacing, font, margins, accent,
// logo and block order. Stored designs are partial JSON objects layered from the
// company to the single document; resolve_design merges them and clamps every value
// into its limits. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json_fields.h"

namespace velkor::sales::pdf {

// The eight blocks of a document body, in their default order.
inline const std::vector<std::string>& default_block_order() {
  static const std::vector<std::string> kOrder{"parties", "fields", "intro",   "items",
                                               "totals",  "legal",  "payment", "outro"};
  return kOrder;
}

struct Design {
  double base_size = 10.5;            // pt, 7–16 in steps of 0.5
  double heading_size = 15;           // pt, 10–26 in steps of 0.5
  double density = 1;                 // 0.8–1.5 in steps of 0.05
  bool serif = false;                 // font "serif"; anything else is sans
  double margin_x = 18;               // mm, 6–32
  double margin_y = 20;               // mm, 6–32
  std::optional<std::string> accent;  // "#rrggbb" when the design sets one
  bool logo_right = false;            // logoPos "right"
  double logo_size = 56;              // CSS px, 28–120 in steps of 2
  bool recipient_right = false;
  std::vector<std::string> block_order = default_block_order();
  std::vector<std::string> hidden;  // only fields, intro, payment, outro

  bool is_hidden(std::string_view block) const;
};

// Merges stored design objects, lowest first: later non-empty values win (null, "" and
// empty arrays never win; non-objects are skipped). `klassik` is the company's
// doc_template being "klassik", which makes serif the default font. Never fails: a
// value outside its limits is clamped, a non-number takes the default.
Design resolve_design(const std::vector<Json>& layers, bool klassik);

// The merged stored form (for answers to the interface): the same keys as stored.
Json merged_design(const std::vector<Json>& layers);

// "#rrggbb" from "#RRGGBB", "rrggbb" or "#rrggbb"; nullopt for anything else.
std::optional<std::string> normalise_colour(const Json& value);

// The accent in force: the design's, else the area's colour, else the company's
// doc_accent, else #6d28d9 (the first of them that is a valid colour).
std::string resolve_accent(const Design& design, const Json& area_colour, const Json& company_accent);

}  // namespace velkor::sales::pdf
