// Inside the page layout: the metrics derived from the design, the text helpers and
// the block form the placer works on. A block is a list of groups; a group is a list
// of chunks (usually single lines) that stays on one page when it fits on one page
// and is split between its chunks otherwise, so no step ever waits for room that a
// page cannot offer. Not part of the public interface of the pdf engine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sales/pdf/layout.h"

namespace velkor::sales::pdf::detail {

inline constexpr double kPx = 0.75;         // pt per CSS pixel
inline constexpr double kMm = 72.0 / 25.4;  // pt per millimetre

Colour hex_colour(std::string_view hex, double alpha = 1);
inline constexpr Colour kBody{0.09, 0.09, 0.11};
inline constexpr Colour kSecondary{0.45, 0.45, 0.5};
inline constexpr Colour kSeparator{0.93, 0.93, 0.93};
inline constexpr Colour kLegalBox{0.97, 0.97, 0.975};
inline constexpr Colour kWhite{1, 1, 1};
const Colour& payment_colour();   // #333333
const Colour& meta_colour();      // #6b6b6b
const Colour& muted_colour();     // #999999
const Colour& legal_colour();     // #555555
const Colour& discount_colour();  // #737380

// A font choice: the family comes from the design, the rest from the use.
struct Font {
  double size = 10.5;
  bool bold = false;
  double letter_spacing = 0;
};

// Sizes, spacings and page geometry of one layout run.
struct Metrics {
  Metrics(const Design& design, const std::string& accent_hex);

  const Design& design;
  Colour accent;
  double page_w = 595.28, page_h = 841.89;
  double left = 0, right = 0, width = 0;  // text area
  double top = 0;                         // top margin
  double bottom_margin = 0;               // bottom margin

  double heading_factor = 1;
  double body = 0, issuer_name = 0, issuer_address = 0, kind_title = 0, number = 0, label = 0, own_fields = 0,
         table_body = 0, table_head = 0, grand = 0, legal = 0, footer = 0;
  double radius = 0;  // corner radius of boxes

  // Line height of text of this size: size × 1.6 × density.
  double line(double size) const { return size * 1.6 * design.density; }
  // Spacing in CSS px, optionally multiplied by the density.
  double px(double value) const { return value * kPx; }
  double dpx(double value) const { return value * kPx * design.density; }
  // Baseline of a line of `size` centred in a line box of height `h` (from the box top).
  double baseline(double size, double h) const;
};

// Text helpers bound to the measurer and the design's family.
class Typesetter {
 public:
  Typesetter(const Metrics& metrics, const TextMeasure& measure) : m_(metrics), measure_(measure) {}

  double width(std::string_view text, const Font& font) const;
  // Splits at line breaks (empty lines stay), then fills words greedily; a word wider
  // than the line stays whole on its own line. Input is cleaned first.
  std::vector<std::string> wrap(std::string_view text, const Font& font, double max_width) const;
  // A run with its baseline centred in a line box whose top is `box_top`.
  TextRun run(std::string text, double x, double box_top, double box_h, const Font& font, Colour colour) const;
  // Same, right-aligned at `right_x`.
  TextRun run_right(std::string text, double right_x, double box_top, double box_h, const Font& font,
                    Colour colour) const;

  const Metrics& metrics() const { return m_; }

 private:
  const Metrics& m_;
  const TextMeasure& measure_;
};

// A piece of a block drawn at a given top y on a page.
struct Chunk {
  double h = 0;
  std::function<void(Page&, double top)> draw;
};

struct Group {
  std::vector<Chunk> chunks;
  double height() const;
};

struct Block {
  double gap = 0;  // space above the block; dropped at the top of a new page
  std::vector<Group> groups;
  // Drawn first on every page the block continues on (the table head).
  std::vector<Chunk> repeat;
  // Drawn under every page part of the block, spanning its chunks (the legal box).
  std::function<void(Page&, double top, double bottom)> background;
  // Whole-block move: a block that fits on a page but not on the rest of this one
  // starts a new page. The table flows instead and breaks between its rows.
  bool keep_together = true;
  double height() const;  // including the gap
};

// The blocks of the body, built from the document without knowing where they land.
// Hidden or empty blocks give nothing.
struct BlockInput {
  const PrintDocument& doc;
  const Typesetter& ts;
  double page_room;  // the height of a page's text area, for splitting tall blocks
};
// "Rechnungsnr.", "Angebotsnr.", …; an own kind's label with "-Nr.".
std::string number_label(const PrintDocument& doc);
std::optional<Block> parties_block(const BlockInput& in);
std::optional<Block> fields_block(const BlockInput& in);
std::optional<Block> intro_block(const BlockInput& in);
std::optional<Block> items_block(const BlockInput& in);
std::optional<Block> totals_block(const BlockInput& in);
std::optional<Block> legal_block(const BlockInput& in);
std::optional<Block> payment_block(const BlockInput& in);
std::optional<Block> outro_block(const BlockInput& in);

// Letterhead, footer and page breaks around the body blocks `source` builds (named, in
// print order; "totals" keeps what follows it together). layout_document uses it with
// the document's blocks, the reminder letter with its own.
using BlockSource = std::function<std::vector<std::pair<std::string, Block>>(const BlockInput&)>;
Result<DisplayList> layout_pages(const PrintDocument& doc, const TextMeasure& measure, const BlockSource& source);

// A paragraph of wrapped lines as one group, one chunk per line.
Group text_group(const Typesetter& ts, const std::vector<std::string>& lines, double x, const Font& font,
                 Colour colour);

// Upper case code point by code point (ä → Ä; ß stays, as it has no one-letter twin).
std::string upper_case(std::string_view utf8);

// Pixel width and height of a PNG that Cairo can decode; nullopt for anything else.
// Implemented with the renderer, which draws the same bytes.
std::optional<std::pair<int, int>> png_size(const std::string& png);

// Text of a JSON member that is a non-empty string (trimmed), else "".
std::string json_text(const Json& object, std::string_view key);

}  // namespace velkor::sales::pdf::detail
