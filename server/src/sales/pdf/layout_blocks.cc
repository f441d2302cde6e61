// The text blocks of the document body: recipient and key dates, own fields,
// introduction, legal notes, payment terms and closing text.
#include <algorithm>
#include <set>

#include "common/dates.h"
#include "sales/pdf/girocode.h"
#include "sales/pdf/layout_parts.h"

namespace velkor::sales::pdf::detail {
namespace {

// One line of a two-column block: its height and a callback that draws it with its box top at the
// given y; columns_group turns lists of these into chunks.
struct Line {
  double h = 0;
  std::function<void(Page&, double top)> draw;
};

// Two columns side by side: one chunk when the taller column fits on a page, else one
// chunk per row so that the block can be split like any text.
Group columns_group(std::vector<Line> a, std::vector<Line> b, double page_room) {
  // Each column's height is the sum of its line heights.
  double ha = 0, hb = 0;
  for (const Line& l : a) ha += l.h;
  for (const Line& l : b) hb += l.h;
  Group g;
  // Both columns start at the same top, and the chunk is as tall as the taller column.
  if (std::max(ha, hb) <= page_room) {
    // The vectors are captured by value because `a` and `b` are parameters that end with this
    // call.
    g.chunks.push_back(Chunk{std::max(ha, hb), [a, b](Page& page, double top) {
                               for (const auto* col : {&a, &b}) {
                                 double y = top;
                                 for (const Line& l : *col) {
                                   l.draw(page, y);
                                   y += l.h;
                                 }
                               }
                             }});
    return g;
  }
  // Split form: row i pairs a[i] with b[i] and takes the larger of the two heights. With lines of
  // different heights, each recipient line under a meta row therefore takes the taller meta_h.
  const size_t rows = std::max(a.size(), b.size());
  for (size_t i = 0; i < rows; ++i) {
    const Line* la = i < a.size() ? &a[i] : nullptr;
    const Line* lb = i < b.size() ? &b[i] : nullptr;
    const double h = std::max(la ? la->h : 0.0, lb ? lb->h : 0.0);
    // Only the draw functions are copied, with nullptr standing for a column that has already run
    // out, so the chunk holds no pointer into `a` or `b`.
    g.chunks.push_back(Chunk{h, [da = la ? la->draw : nullptr, db = lb ? lb->draw : nullptr](Page& page, double top) {
                               if (da) da(page, top);
                               if (db) db(page, top);
                             }});
  }
  return g;
}

// Each wrapped line becomes one Line of the font's line height. A blank line from the text keeps
// its height but draws nothing. `ts` is captured by reference, so it must outlive the drawing.
void add_wrapped(std::vector<Line>& out, const Typesetter& ts, std::string_view text, double x, double width,
                 const Font& font, Colour colour) {
  const double lh = ts.metrics().line(font.size);
  for (std::string& line : ts.wrap(text, font, width)) {
    out.push_back(Line{lh, [&ts, line = std::move(line), x, lh, font, colour](Page& page, double top) {
                         if (!line.empty()) page.items.push_back(ts.run(line, x, top, lh, font, colour));
                       }});
  }
}

// A missing date prints as an em dash rather than leaving the value empty.
std::string date_text(const std::optional<CivilDate>& date) { return date ? format_german(*date) : std::string("—"); }

// Strips blanks, tabs and line breaks at both ends, so "  ab \n" gives "ab". An all-whitespace
// input gives "".
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Skips empty parts so that no separator doubles or leads: {"", "Berlin"} with " " gives "Berlin".
std::string join_nonempty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// A text block of wrapped lines over the full text width.
std::optional<Block> paragraph_block(const BlockInput& in, const std::optional<std::string>& text, double gap,
                                     double below, Colour colour) {
  // A missing or whitespace-only text gives no block, so no gap is reserved for it.
  if (!text || trimmed(*text).empty()) return std::nullopt;
  const Metrics& m = in.ts.metrics();
  const Font font{m.body};
  Block block;
  block.gap = gap;
  block.groups.push_back(text_group(in.ts, in.ts.wrap(trimmed(*text), font, m.width), m.left, font, colour));
  // The space below is an empty chunk in the same group, so it stays on the page with the
  // paragraph's last line.
  if (below > 0) block.groups.back().chunks.push_back(Chunk{below, [](Page&, double) {}});
  return block;
}

// The key data beside the recipient, in the words of the document's kind: a quote
// has an offer date and a validity, an invoice its date and due date, a cancellation
// names the document it cancels and asks for no payment. The number is printed here
// once; the title above names only the kind.
std::vector<std::pair<std::string, std::string>> meta_rows(const PrintDocument& doc) {
  const auto& d = doc.document;
  const std::string kind = d.doc_type;
  std::vector<std::pair<std::string, std::string>> rows;
  // The number row appears only for a non-blank number.
  if (d.number && !trimmed(*d.number).empty()) rows.emplace_back(number_label(doc), trimmed(*d.number));
  const char* date_label = kind == "quote" ? "Angebotsdatum" : kind == "invoice" ? "Rechnungsdatum" : "Datum";
  rows.emplace_back(date_label, date_text(d.issue_date));
  // The cancelled document's number, and its date if known, appear only on cancellations.
  if (kind == "cancellation" && !trimmed(doc.cancelled_number).empty()) {
    rows.emplace_back("Storno zu", trimmed(doc.cancelled_number));
    if (doc.cancelled_issue_date) rows.emplace_back("vom", format_german(*doc.cancelled_issue_date));
  }
  // A tax document always shows a service date, falling back to the issue date when no delivery
  // date is set. Other documents show it only when a delivery date exists.
  if (doc.tax_document) {
    const auto& service = d.delivery_date ? d.delivery_date : d.issue_date;
    if (service) rows.emplace_back("Leistungsdatum", format_german(*service));
  } else if (d.delivery_date) {
    rows.emplace_back("Leistungsdatum", format_german(*d.delivery_date));
  }
  // Cancellations and credit notes print no due date. On a quote, the same date is labelled as its
  // validity.
  if (d.due_date && kind != "cancellation" && kind != "credit_note")
    rows.emplace_back(kind == "quote" ? "Gültig bis" : "Fällig", format_german(*d.due_date));
  return rows;
}

// The credit-transfer QR code, dark modules of a row drawn as one box per run, with
// four modules of quiet zone inside `side`.
void draw_payment_code(Page& page, const QrSymbol& symbol, double x0, double y0, double side) {
  // Each module is `side` divided by the symbol size plus eight, for four quiet modules on each
  // side: a 25-module symbol in 66 pt gives 2 pt modules.
  const double module = side / (symbol.size + 8);
  for (int y = 0; y < symbol.size; ++y) {
    for (int x = 0; x < symbol.size;) {
      if (!symbol.at(x, y)) {
        ++x;
        continue;
      }
      // Scans to the end of the run of dark modules, so the whole run becomes one box.
      int end = x;
      while (end < symbol.size && symbol.at(end, y)) ++end;
      BoxItem box;
      box.x = x0 + (x + 4) * module;
      box.y = y0 + (y + 4) * module;
      // A hair of overlap keeps rendered pages free of light seams between rows.
      box.w = (end - x) * module;
      box.h = module * 1.05;
      box.filled = true;
      box.fill = kBody;
      page.items.push_back(box);
      // Jumps past the run just drawn.
      x = end;
    }
  }
}

}  // namespace

// The known kinds have fixed labels. Any other kind uses its cleaned label, or "Beleg" when that
// is empty, with "-Nr." appended.
std::string number_label(const PrintDocument& doc) {
  static const std::pair<const char*, const char*> kLabels[] = {
      {"invoice", "Rechnungsnr."},          {"quote", "Angebotsnr."},
      {"credit_note", "Gutschriftsnr."},    {"cancellation", "Stornonr."},
      {"delivery_note", "Lieferscheinnr."}, {"order_confirmation", "Auftragsnr."}};
  for (const auto& [kind, label] : kLabels)
    if (doc.document.doc_type == kind) return label;
  return clean_text(doc.kind_label.empty() ? "Beleg" : doc.kind_label) + "-Nr.";
}

std::optional<Block> parties_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  const PrintDocument& doc = in.doc;

  // The meta column: label left in the meta colour, value bold and right-aligned.
  std::vector<std::pair<std::string, std::string>> meta = meta_rows(doc);
  const Font meta_label{m.body};
  const Font meta_value{m.body, true};
  double widest_label = 0, widest_value = 0;
  for (const auto& [label, value] : meta) {
    widest_label = std::max(widest_label, ts.width(label, meta_label));
    widest_value = std::max(widest_value, ts.width(value, meta_value));
  }
  // The meta width is the widest label plus 16 px plus the widest value, at least 200 px (150 pt)
  // and at most 60% of the text width. For example, labels of 60 pt and values of 80 pt give 60 +
  // 12 + 80 = 152 pt.
  const double meta_w = std::min(m.width * 0.6, std::max(widest_label + m.px(16) + widest_value, m.px(200)));
  const double gap = m.px(24);
  const double recipient_w = m.width - meta_w - gap;
  // The recipient_right design swaps the columns: meta at the left, recipient after the meta
  // column and the gap.
  const double meta_x = m.design.recipient_right ? m.left : m.right - meta_w;
  const double recipient_x = m.design.recipient_right ? m.left + meta_w + gap : m.left;

  std::vector<Line> right;
  // Each meta row is a body line plus 2 px above and below.
  const double meta_h = m.line(m.body) + 2 * m.px(2);
  for (const auto& [label, value] : meta) {
    right.push_back(
        Line{meta_h, [&ts, label, value, meta_x, meta_w, meta_h, meta_label, meta_value](Page& page, double top) {
               page.items.push_back(ts.run(label, meta_x, top, meta_h, meta_label, meta_colour()));
               page.items.push_back(ts.run_right(value, meta_x + meta_w, top, meta_h, meta_value, kBody));
             }});
  }

  // The recipient column under its label.
  std::vector<Line> left;
  const Font label_font{m.label, true, 0.06 * m.label};
  const double label_h = m.line(m.label);
  // The label line adds 4 px of air before the first address line.
  left.push_back(Line{label_h + m.px(4), [&ts, &m, recipient_x, label_h, label_font](Page& page, double top) {
                        page.items.push_back(ts.run("EMPFÄNGER", recipient_x, top, label_h, label_font, m.accent));
                      }});
  const Json& r = doc.recipient;
  // Address fields come from a nested "address" object when there is one, else from the recipient
  // object itself.
  const Json address = r.is_object() && r.contains("address") && r["address"].is_object() ? r["address"] : r;
  const std::string company = json_text(r, "company");
  const std::string name = json_text(r, "name");
  const std::string email = doc.show_recipient_email ? json_text(r, "email") : std::string();
  const std::string street = json_text(address, "street");
  const std::string place = join_nonempty({json_text(address, "zip"), json_text(address, "city")}, " ");
  const Font body{m.body};
  const Font body_bold{m.body, true};
  // When every field is empty, a muted placeholder stands in, so the column is never blank.
  if (company.empty() && name.empty() && email.empty() && street.empty() && place.empty()) {
    add_wrapped(left, ts, "— kein Empfänger gewählt —", recipient_x, recipient_w, body, muted_colour());
  } else {
    if (!company.empty()) add_wrapped(left, ts, company, recipient_x, recipient_w, body_bold, kBody);
    // After the bold company come name, e-mail, street and "zip city", each wrapped and each
    // skipped when empty.
    for (const std::string* part : {&name, &email, &street, &place}) {
      if (!part->empty()) add_wrapped(left, ts, *part, recipient_x, recipient_w, body, kBody);
    }
  }

  Block block;
  block.gap = m.dpx(30);
  // page_room decides whether the columns stay one chunk or split row by row.
  block.groups.push_back(columns_group(std::move(left), std::move(right), in.page_room));
  return block;
}

std::optional<Block> fields_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OwnField& f : in.doc.fields) {
    // A field is dropped only when both label and value are blank. A label alone or a value alone
    // still gets a row.
    if (trimmed(f.label).empty() && trimmed(f.value).empty()) continue;
    rows.emplace_back(trimmed(f.label), trimmed(f.value));
  }
  if (rows.empty()) return std::nullopt;
  const Font label_font{m.own_fields, true};
  const Font value_font{m.own_fields};
  double widest = 0;
  for (const auto& row : rows) widest = std::max(widest, ts.width(clean_text(row.first), label_font));
  // The label column is the widest label plus 16 px, capped at 170 units scaled by base_size /
  // 10.5.
  const double label_col = std::min(widest + m.px(16), 170 * m.design.base_size / 10.5);
  const double lh = m.line(m.own_fields);

  Block block;
  block.gap = m.dpx(16);
  Group group;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Labels wrap 16 px short of the column, which leaves a gutter before the values.
    const auto labels = ts.wrap(rows[r].first, label_font, label_col - m.px(16));
    const auto values = ts.wrap(rows[r].second, value_font, m.width - label_col);
    // A row takes as many lines as its longer side, and the shorter side's missing lines draw
    // nothing.
    const size_t n = std::max(labels.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
      const std::string label = i < labels.size() ? labels[i] : std::string();
      const std::string value = i < values.size() ? values[i] : std::string();
      // 3 px of space follows the last line of every field except the final one.
      const double h = lh + (i + 1 == n && r + 1 < rows.size() ? m.px(3) : 0);
      group.chunks.push_back(
          Chunk{h, [&ts, &m, label, value, lh, label_col, label_font, value_font](Page& page, double top) {
                  if (!label.empty()) page.items.push_back(ts.run(label, m.left, top, lh, label_font, m.accent));
                  if (!value.empty())
                    page.items.push_back(ts.run(value, m.left + label_col, top, lh, value_font, kBody));
                }});
    }
  }
  block.groups.push_back(std::move(group));
  return block;
}

std::optional<Block> intro_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  // The introduction keeps 6 px below its text beyond the block gap.
  return paragraph_block(in, in.doc.document.intro, m.dpx(24), m.px(6), kBody);
}

std::optional<Block> outro_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  return paragraph_block(in, in.doc.document.outro, m.dpx(20), 0, kBody);
}

std::optional<Block> legal_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  std::vector<std::string> notes;
  std::set<std::string> seen;
  for (const std::string& note : in.doc.document.legal_notes) {
    std::string text = trimmed(clean_text(note));
    // Notes are compared after cleaning and trimming. Only the first of equal notes is kept, in
    // input order.
    if (text.empty() || !seen.insert(text).second) continue;
    notes.push_back(std::move(text));
  }
  if (notes.empty()) return std::nullopt;

  const Font font{m.legal};
  const double inset_x = m.px(15);
  const double inset_y = m.px(13);
  Block block;
  block.gap = m.dpx(28);
  Group group;
  // Empty chunks make the box's top and bottom insets part of the height.
  group.chunks.push_back(Chunk{inset_y, [](Page&, double) {}});
  for (size_t i = 0; i < notes.size(); ++i) {
    if (i > 0) group.chunks.push_back(Chunk{m.px(3), [](Page&, double) {}});
    Group lines =
        text_group(ts, ts.wrap(notes[i], font, m.width - 2 * inset_x), m.left + inset_x, font, legal_colour());
    for (Chunk& c : lines.chunks) group.chunks.push_back(std::move(c));
  }
  group.chunks.push_back(Chunk{inset_y, [](Page&, double) {}});
  block.groups.push_back(std::move(group));
  // The box spans whatever part of the block lands on a page, so a split note box is drawn on each
  // page.
  block.background = [&m](Page& page, double top, double bottom) {
    BoxItem box;
    box.x = m.left;
    box.y = top;
    box.w = m.width;
    box.h = bottom - top;
    box.radius = m.radius;
    box.filled = true;
    box.fill = kLegalBox;
    page.items.push_back(box);
  };
  return block;
}

std::optional<Block> payment_block(const BlockInput& in) {
  const PrintDocument& doc = in.doc;
  // Quotes carry no payment block at all.
  if (doc.quote) return std::nullopt;
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  const Font font{m.body};
  const Font bold{m.body, true};
  const double lh = m.line(m.body);

  // An open invoice carries its payment code at the right; the text keeps to the left.
  std::optional<QrSymbol> code;
  // The code appears only when payment_code is non-empty and qr_symbol yields a symbol. Otherwise
  // the text takes the full width.
  if (!doc.payment_code.empty())
    if (auto symbol = qr_symbol(doc.payment_code)) code = std::move(*symbol);
  const double code_side = m.px(92);  // about 24 mm on A4
  // With a code, the text keeps clear of it and of a 16 px gap.
  const double text_w = code ? m.width - code_side - m.px(16) : m.width;

  Group group;
  // A cancellation asks for no payment: neither terms nor a reference.
  const std::string terms =
      doc.document.doc_type == "cancellation" ? std::string() : trimmed(doc.document.payment_terms.value_or(""));
  // The terms, when present, start the group, so any reference lines follow them.
  if (!terms.empty()) group = text_group(ts, ts.wrap(terms, font, text_w), m.left, font, payment_colour());

  const std::string reference = trimmed(clean_text(doc.document.number.value_or("")));
  if (doc.payable && !reference.empty()) {
    // The lead-in wraps like any text; the reference follows in bold on its last
    // line, or on a line of its own when it does not fit there.
    auto lines = ts.wrap("Bitte bei der Überweisung angeben — Verwendungszweck:", font, text_w);
    const double space = ts.width(" ", font);
    const double ref_w = ts.width(reference, bold);
    // For example, a 200 pt last line, a 3 pt space and a 60 pt reference in a 250 pt width give
    // 263 > 250, so the reference goes on its own line.
    const bool own_line = ts.width(lines.back(), font) + space + ref_w > text_w;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      group.chunks.push_back(Chunk{
          lh, [&ts, &m, text = lines[i], last, own_line, reference, font, bold, lh, space](Page& page, double top) {
            page.items.push_back(ts.run(text, m.left, top, lh, font, payment_colour()));
            if (last && !own_line) {
              const double x = m.left + ts.width(text, font) + space;
              page.items.push_back(ts.run(reference, x, top, lh, bold, kBody));
            }
          }});
    }
    if (own_line) {
      group.chunks.push_back(Chunk{lh, [&ts, &m, reference, bold, lh](Page& page, double top) {
                                     page.items.push_back(ts.run(reference, m.left, top, lh, bold, kBody));
                                   }});
    }
  }
  // All lines and the code are merged into one chunk, so the placer cannot separate them. Its
  // height is the taller of the text and the code.
  if (code) {
    // Text and code stay together as one piece beside each other.
    Group text = text_group(ts, ts.wrap("Oder bequem: den Code mit der Banking-App scannen.", font, text_w), m.left,
                            font, payment_colour());
    for (Chunk& c : text.chunks) group.chunks.push_back(std::move(c));
    double text_h = 0;
    for (const Chunk& c : group.chunks) text_h += c.h;
    Chunk together{std::max(text_h, code_side),
                   [&m, chunks = std::move(group.chunks), symbol = *code, code_side](Page& page, double top) {
                     double y = top;
                     for (const Chunk& c : chunks) {
                       c.draw(page, y);
                       y += c.h;
                     }
                     // The code's top aligns with the first text line at the right margin.
                     draw_payment_code(page, symbol, m.right - code_side, top, code_side);
                   }};
    group.chunks.clear();
    group.chunks.push_back(std::move(together));
  }
  // A block with no terms, no reference and no code gives nothing.
  if (group.chunks.empty()) return std::nullopt;
  Block block;
  block.gap = m.dpx(20);
  block.groups.push_back(std::move(group));
  return block;
}

}  // namespace velkor::sales::pdf::detail
