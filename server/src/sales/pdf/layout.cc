// The page layout: header on the first page, the body blocks placed with page
// breaks, the footer on every page. Two passes: a document that needs more than one
// page is laid out again with the page-number row in the footer, which makes the
// footer one row taller and can move the breaks.
#include "sales/pdf/layout.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "sales/pdf/layout_parts.h"

namespace velkor::sales::pdf {
namespace {

using namespace detail;

// The footer's three columns, wrapped; the same on every page.
struct Footer {
  std::vector<std::vector<std::pair<std::string, bool>>> columns;  // line, bold
  size_t rows = 0;
  double line_h = 0;
  double height = 0;  // separator + inset + rows
};

std::string json_list_text(const Json& object, std::string_view key) {
  if (object.is_object() && object.contains(key) && object[key].is_array()) {
    std::string out;
    for (const Json& entry : object[key]) {
      if (!entry.is_string() || entry.get<std::string>().empty()) continue;
      if (!out.empty()) out += ", ";
      out += entry.get<std::string>();
    }
    return out;
  }
  return json_text(object, key);
}

// An IBAN prints in groups of four, as banks print it; that also lets it wrap in
// the narrow footer column instead of running past the margin.
std::string grouped_iban(const std::string& iban) {
  std::string compact;
  for (const char c : iban)
    if (c != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string out;
  for (size_t i = 0; i < compact.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += compact.substr(i, 4);
  }
  return out;
}

Footer plan_footer(const PrintDocument& doc, const Typesetter& ts, bool numbered) {
  const Metrics& m = ts.metrics();
  const Json& is = doc.issuer;
  const auto labelled = [](std::string_view label, const std::string& value) {
    return value.empty() ? std::string() : std::string(label) + value;
  };
  const std::string street = json_text(is, "street");
  const std::string zip = json_text(is, "zip");
  const std::string city = json_text(is, "city");
  const std::string place = zip.empty() ? city : city.empty() ? zip : zip + " " + city;
  const std::string court = json_text(is, "register_court");
  const std::string reg_no = json_text(is, "register_number");
  const std::string register_text = court.empty() || reg_no.empty() ? reg_no : court + ", " + reg_no;
  const std::vector<std::vector<std::pair<std::string, bool>>> entries{
      {{json_text(is, "name"), true},
       {street, false},
       {place, false},
       {street.empty() && place.empty() ? "" : "Deutschland", false}},
      {{labelled("Steuernummer: ", json_text(is, "tax_number")), false},
       {labelled("USt-IdNr.: ", json_text(is, "vat_id")), false},
       {labelled("Sitz der Gesellschaft: ", json_text(is, "seat")), false},
       {register_text, false},
       {labelled("Geschäftsführung: ", json_list_text(is, "representatives")), false}},
      {{json_text(is, "bank"), false},
       {labelled("IBAN: ", grouped_iban(json_text(is, "iban"))), false},
       {labelled("BIC: ", json_text(is, "bic")), false}}};

  Footer f;
  f.line_h = m.footer * 1.7;
  const double col_w = (m.width - 2 * m.px(12)) / 3;
  for (const auto& column : entries) {
    auto& lines = f.columns.emplace_back();
    for (const auto& [text, bold] : column) {
      if (text.empty()) continue;
      for (std::string& line : ts.wrap(text, Font{m.footer, bold}, col_w)) lines.emplace_back(std::move(line), bold);
    }
    f.rows = std::max(f.rows, lines.size());
  }
  if (numbered) f.rows += 1;
  f.height = 0.75 + m.px(14) + static_cast<double>(f.rows) * f.line_h;
  return f;
}

void draw_footer(Page& page, const Footer& f, const Typesetter& ts, size_t page_no, size_t pages, bool numbered) {
  const Metrics& m = ts.metrics();
  const double sep = m.page_h - m.bottom_margin - f.height;
  page.items.push_back(LineItem{m.left, sep, m.right, sep, 0.75, kSeparator});
  const double first_row = sep + 0.75 + m.px(14);
  const double col_w = (m.width - 2 * m.px(12)) / 3;
  for (size_t c = 0; c < f.columns.size(); ++c) {
    const double x = m.left + static_cast<double>(c) * (col_w + m.px(12));
    for (size_t r = 0; r < f.columns[c].size(); ++r) {
      const auto& [text, bold] = f.columns[c][r];
      page.items.push_back(ts.run(text, x, first_row + static_cast<double>(r) * f.line_h, f.line_h,
                                  Font{m.footer, bold}, meta_colour()));
    }
  }
  if (numbered) {
    const std::string text = "Seite " + std::to_string(page_no) + " von " + std::to_string(pages);
    const double row_top = first_row + static_cast<double>(f.rows - 1) * f.line_h;
    page.items.push_back(ts.run_right(text, m.right, row_top, f.line_h, Font{m.footer}, meta_colour()));
  }
}

// The first two letters of the name, upper-cased.
std::string monogram_letters(const std::string& name) {
  std::string letters;
  int count = 0;
  for (size_t i = 0; i < name.size() && count < 2;) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    const std::string piece = name.substr(i, len);
    i += len;
    if (len == 1 && !std::isalnum(c)) continue;
    letters += piece;
    ++count;
  }
  return upper_case(letters);
}

// Draws the header on the page and returns the y under the accent rule.
double draw_header(Page& page, const PrintDocument& doc, const Typesetter& ts) {
  const Metrics& m = ts.metrics();
  const Design& d = m.design;
  const double top = m.top;

  // Logo, or the monogram when there is no readable PNG.
  double logo_w = 0, logo_h = 0;
  const auto size = doc.logo_png.empty() ? std::nullopt : png_size(doc.logo_png);
  if (size) {
    const double natural_w = size->first * kPx, natural_h = size->second * kPx;
    const double scale = std::min({1.0, m.px(220) / natural_w, m.px(d.logo_size) / natural_h});
    logo_w = natural_w * scale;
    logo_h = natural_h * scale;
  } else {
    logo_w = logo_h = m.px(d.logo_size);
  }

  // Title box: the kind in capitals, "Entwurf" below while there is no number. The
  // number itself stands once, beside the recipient.
  const std::string kind = upper_case(clean_text(doc.kind_label.empty() ? "Beleg" : doc.kind_label));
  const std::string number = clean_text(doc.document.number.value_or(""));
  const std::string number_text = number.find_first_not_of(' ') == std::string::npos ? "Entwurf" : "";
  const Font kind_font{m.kind_title, true, 0.06 * m.kind_title};
  const Font number_font{m.number, true};
  const double title_w = std::max(ts.width(kind, kind_font), ts.width(number_text, number_font));
  const double kind_h = m.kind_title * 1.3, number_h = number_text.empty() ? 0.0 : m.number * 1.3;

  // Name column: issuer name and address line, wrapped into the room left over.
  const Font name_font{m.issuer_name, true};
  const Font address_font{m.issuer_address};
  const Json& is = doc.issuer;
  std::string address = json_text(is, "street");
  std::string place = json_text(is, "zip");
  if (!json_text(is, "city").empty()) place += (place.empty() ? "" : " ") + json_text(is, "city");
  if (!place.empty()) address += (address.empty() ? "" : " · ") + place;
  const double room = std::max(m.width - logo_w - m.px(12) - title_w - m.px(24), m.px(80));
  const auto name_lines = ts.wrap(json_text(is, "name"), name_font, room);
  const auto address_lines = address.empty() ? std::vector<std::string>{} : ts.wrap(address, address_font, room);
  double column_w = 0;
  for (const auto& l : name_lines) column_w = std::max(column_w, ts.width(l, name_font));
  for (const auto& l : address_lines) column_w = std::max(column_w, ts.width(l, address_font));
  const double name_lh = m.issuer_name * 1.25, address_lh = m.line(m.issuer_address);
  const double column_h =
      static_cast<double>(name_lines.size()) * name_lh + static_cast<double>(address_lines.size()) * address_lh;

  double logo_x = 0, column_x = 0;
  if (d.logo_right) {
    column_x = m.right - column_w;
    logo_x = column_x - m.px(12) - logo_w;
  } else {
    logo_x = m.left;
    column_x = logo_x + logo_w + m.px(12);
  }
  if (size) {
    page.items.push_back(ImageItem{logo_x, top, logo_w, logo_h, doc.logo_png});
  } else {
    BoxItem square;
    square.x = logo_x;
    square.y = top;
    square.w = square.h = logo_w;
    square.radius = 0.85 * m.radius;
    square.filled = true;
    square.fill = m.accent;
    page.items.push_back(square);
    const Font mono{1.7 * d.base_size, true};
    const std::string letters = monogram_letters(clean_text(json_text(is, "name")));
    if (!letters.empty()) {
      TextRun run = ts.run(letters, 0, top, logo_h, mono, kWhite);
      run.x = logo_x + (logo_w - ts.width(letters, mono)) / 2;
      page.items.push_back(run);
    }
  }

  double y = top + std::max(0.0, (logo_h - column_h) / 2);
  for (const auto& l : name_lines) {
    page.items.push_back(ts.run(l, column_x, y, name_lh, name_font, kBody));
    y += name_lh;
  }
  for (const auto& l : address_lines) {
    page.items.push_back(ts.run(l, column_x, y, address_lh, address_font, meta_colour()));
    y += address_lh;
  }
  const double column_bottom = y;

  if (d.logo_right) {
    page.items.push_back(ts.run(kind, m.left, top, kind_h, kind_font, m.accent));
    if (!number_text.empty())
      page.items.push_back(ts.run(number_text, m.left, top + kind_h, number_h, number_font, kBody));
  } else {
    // Letter spacing also follows the last letter; the box ends at the letter itself.
    TextRun k = ts.run_right(kind, m.right + kind_font.letter_spacing, top, kind_h, kind_font, m.accent);
    page.items.push_back(k);
    if (!number_text.empty())
      page.items.push_back(ts.run_right(number_text, m.right, top + kind_h, number_h, number_font, kBody));
  }

  const double bottom = std::max({top + logo_h, column_bottom, top + kind_h + number_h});
  BoxItem rule;
  rule.x = m.left;
  rule.y = bottom + m.dpx(18);
  rule.w = m.width;
  rule.h = m.px(3);
  rule.filled = true;
  rule.fill = m.accent;
  page.items.push_back(rule);
  return rule.y + rule.h;
}

class Placer {
 public:
  Placer(const Metrics& m, double bottom) : m_(m), bottom_(bottom) { list_.pages.emplace_back(); }

  DisplayList& list() { return list_; }
  double y() const { return y_; }
  double bottom() const { return bottom_; }
  bool fresh() const { return fresh_; }
  // The body of the first page begins under the header.
  void begin_body(double y) { y_ = y; }
  Page& page() { return list_.pages.back(); }

  void new_page() {
    list_.pages.emplace_back();
    y_ = m_.top;
    fresh_ = true;
  }

  // Places a block: moved whole to a new page when it fits on one but not on the
  // rest of this one, else group by group and, inside a group taller than a page,
  // chunk by chunk. A break happens only below some content of the page, so every
  // step advances.
  void place(const Block& b) {
    const double room = bottom_ - m_.top;
    if (b.keep_together && !fresh_ && y_ + b.height() > bottom_ && b.height() - b.gap <= room) new_page();
    if (!fresh_) y_ += b.gap;
    double repeat_h = 0;
    for (const Chunk& c : b.repeat) repeat_h += c.h;

    double content_start = fresh_ ? y_ : -1;
    bool drawn = false;
    size_t segment_index = page().items.size();
    double segment_top = y_;
    const auto end_segment = [&] {
      if (!b.background || y_ <= segment_top) return;
      Page under;
      b.background(under, segment_top, y_);
      page().items.insert(page().items.begin() + static_cast<std::ptrdiff_t>(segment_index), under.items.begin(),
                          under.items.end());
    };
    const auto break_page = [&] {
      end_segment();
      new_page();
      if (drawn) {
        for (const Chunk& c : b.repeat) {
          c.draw(page(), y_);
          y_ += c.h;
        }
      }
      content_start = y_;
      segment_index = page().items.size();
      segment_top = y_;
    };

    for (const Group& g : b.groups) {
      const double gh = g.height();
      if (y_ + gh > bottom_ && y_ > content_start && gh <= room - (drawn ? repeat_h : 0)) break_page();
      for (const Chunk& c : g.chunks) {
        if (y_ + c.h > bottom_ && y_ > content_start) break_page();
        c.draw(page(), y_);
        y_ += c.h;
        drawn = true;
        fresh_ = false;
      }
    }
    end_segment();
  }

 private:
  const Metrics& m_;
  double bottom_;
  DisplayList list_;
  double y_ = 0;
  bool fresh_ = false;
};

// Recipient, lines, sums and legal notes always print, whatever the design says.
bool optional_block(const std::string& name) {
  return name == "fields" || name == "intro" || name == "payment" || name == "outro";
}

using Builder = std::optional<Block> (*)(const BlockInput&);
const std::map<std::string, Builder>& builders() {
  static const std::map<std::string, Builder> kBuilders{
      {"parties", parties_block}, {"fields", fields_block}, {"intro", intro_block},     {"items", items_block},
      {"totals", totals_block},   {"legal", legal_block},   {"payment", payment_block}, {"outro", outro_block}};
  return kBuilders;
}

// The blocks of a printed document, in the design's order.
std::vector<std::pair<std::string, Block>> document_blocks(const BlockInput& in) {
  std::vector<std::pair<std::string, Block>> blocks;
  for (const std::string& name : in.doc.design.block_order) {
    const auto it = builders().find(name);
    if (it == builders().end() || (optional_block(name) && in.doc.design.is_hidden(name))) continue;
    if (auto block = it->second(in)) blocks.emplace_back(name, std::move(*block));
  }
  return blocks;
}

Result<DisplayList> lay_out(const PrintDocument& doc, const TextMeasure& measure, bool numbered,
                            const BlockSource& source) {
  const Metrics m(doc.design, doc.accent);
  const Typesetter ts(m, measure);
  const Footer footer = plan_footer(doc, ts, numbered);
  const double bottom = m.page_h - m.bottom_margin - footer.height;
  const double page_room = bottom - m.top;
  // Every chunk (a line, a table head, the grand total box) must fit on an empty page.
  if (page_room < 12 * m.line(m.body)) {
    return make_error("pdf_layout", "Die Fußzeile lässt auf der Seite keinen Platz für den Inhalt.",
                      "page room " + std::to_string(page_room) + " pt");
  }

  Placer placer(m, bottom);
  const double body_top = draw_header(placer.page(), doc, ts);
  if (body_top > bottom - 3 * m.line(m.body)) {
    return make_error("pdf_layout", "Der Briefkopf ist zu hoch für die Seite.",
                      "header ends at " + std::to_string(body_top) + " pt");
  }
  placer.begin_body(body_top);

  const BlockInput in{doc, ts, page_room};
  std::vector<std::pair<std::string, Block>> blocks = source(in);

  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].first == "totals") {
      // Sums, legal notes, payment and closing text stay together when they can.
      double rest = 0;
      for (size_t k = i; k < blocks.size(); ++k) rest += blocks[k].second.height();
      if (!placer.fresh() && placer.y() + rest > bottom && rest - blocks[i].second.gap <= page_room) placer.new_page();
    }
    placer.place(blocks[i].second);
  }

  DisplayList list = std::move(placer.list());
  for (size_t p = 0; p < list.pages.size(); ++p) {
    draw_footer(list.pages[p], footer, ts, p + 1, list.pages.size(), numbered);
  }
  return list;
}

}  // namespace

namespace detail {

Result<DisplayList> layout_pages(const PrintDocument& doc, const TextMeasure& measure, const BlockSource& source) {
  auto first = lay_out(doc, measure, false, source);
  if (!first || first->pages.size() <= 1) return first;
  return lay_out(doc, measure, true, source);
}

}  // namespace detail

Result<DisplayList> layout_document(const PrintDocument& doc, const TextMeasure& measure) {
  return detail::layout_pages(doc, measure, document_blocks);
}

}  // namespace velkor::sales::pdf
