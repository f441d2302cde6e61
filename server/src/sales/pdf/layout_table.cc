// The table of lines and the sums under it. The columns are fixed; only the
// description wraps, so a row is as tall as its description (plus a discount line).
#include <algorithm>

#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"
#include "sales/pdf/layout_parts.h"

namespace velkor::sales::pdf::detail {
namespace {

bool is_nonzero(const std::string& decimal_text) {
  auto value = documents::engine::parse_number_text(decimal_text, "Rabatt");
  return value && !value->is_zero();
}

// Categories whose rate is 0 by their nature: a "zzgl. 0% USt" row would only
// mislead, the legal note says why no tax is charged.
bool is_untaxed_category(const std::string& category) {
  return category == "small_business" || category == "exempt" || category == "zero" || category == "reverse_charge" ||
         category == "intra_community";
}

struct Columns {
  double pos_x, desc_x, desc_w, qty_right, rate_right, price_right, amount_right;
  bool rate = false;  // a column with each line's tax rate
};

Columns table_columns(const Metrics& m, bool rate) {
  Columns c{};
  const double side = m.px(11);
  c.rate = rate;
  c.pos_x = m.left + side;
  c.desc_x = c.pos_x + m.px(34);
  c.amount_right = m.right - side;
  c.price_right = c.amount_right - m.px(100);
  c.rate_right = c.price_right - m.px(92);
  c.qty_right = rate ? c.rate_right - m.px(48) : c.rate_right;
  c.desc_w = std::max(c.qty_right - m.px(78) - c.desc_x, m.px(40));
  return c;
}

const documents::engine::TaxGroup* group_of(const PrintDocument& doc, const std::string& category) {
  for (const auto& g : doc.document.tax_groups)
    if (g.tax_category == category) return &g;
  return nullptr;
}

// The rate a line is taxed at, as printed in its row: "19 %", "0 %".
std::string line_rate(const PrintDocument& doc, const documents::engine::ItemRow& item) {
  const auto* g = group_of(doc, item.tax_category);
  if (is_untaxed_category(item.tax_category) || !g) return "0 %";
  return print_decimal(g->rate) + " %";
}

// Why a line carries no tax: the legal note of its category, else the category's name.
std::string exemption_text(const PrintDocument& doc, const documents::engine::ItemRow& item) {
  if (!is_untaxed_category(item.tax_category) || item.tax_category == "small_business") return {};
  const auto* g = group_of(doc, item.tax_category);
  if (g && g->note && !g->note->empty()) return clean_text(*g->note);
  const auto* category = documents::engine::find_tax_category(item.tax_category);
  return category ? "Steuerfrei: " + std::string(category->editor_label) : std::string();
}

// "19 %", or for untaxed categories the category's name, for the sums under the table.
std::string group_label(const documents::engine::TaxGroup& g) {
  if (!is_untaxed_category(g.tax_category)) return print_decimal(g.rate) + " %";
  const auto* category = documents::engine::find_tax_category(g.tax_category);
  return category ? std::string(category->editor_label) : g.tax_category;
}

}  // namespace

std::optional<Block> items_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  // Every line shows its rate so that each can be attributed to a tax group; a
  // Kleinunternehmer shows no tax at all.
  const Columns col = table_columns(m, !in.doc.small_business);

  const Font head_font{m.table_head, true, 0.02 * m.table_head};
  const double head_h = m.line(m.table_head) + 2 * m.dpx(9);
  Chunk head{head_h, [&ts, &m, col, head_font, head_h](Page& page, double top) {
               BoxItem bar;
               bar.x = m.left;
               bar.y = top;
               bar.w = m.width;
               bar.h = head_h;
               bar.radius = 0.5 * m.radius;
               bar.filled = true;
               bar.fill = m.accent;
               page.items.push_back(bar);
               page.items.push_back(ts.run("Pos", col.pos_x, top, head_h, head_font, kWhite));
               page.items.push_back(ts.run("Beschreibung", col.desc_x, top, head_h, head_font, kWhite));
               page.items.push_back(ts.run_right("Menge", col.qty_right, top, head_h, head_font, kWhite));
               if (col.rate) page.items.push_back(ts.run_right("USt", col.rate_right, top, head_h, head_font, kWhite));
               page.items.push_back(ts.run_right("Einzelpreis", col.price_right, top, head_h, head_font, kWhite));
               page.items.push_back(ts.run_right("Betrag", col.amount_right, top, head_h, head_font, kWhite));
             }};

  const Font body{m.table_body};
  const Font bold{m.table_body, true};
  const double lh = m.line(m.table_body);
  const double inset = m.dpx(10);
  // A little air between the description and the quantity column.
  const double desc_room = col.desc_w - m.px(8);

  Block block;
  block.gap = m.dpx(26);
  block.keep_together = false;
  // On a new page a row may continue mid-description: leave it some air under the head.
  block.repeat.push_back(Chunk{head_h + m.dpx(6), head.draw});
  for (size_t n = 0; n < in.doc.items.size(); ++n) {
    const documents::engine::ItemRow& item = in.doc.items[n];
    // Blank lines at the ends of a description are typing leftovers, not layout.
    const std::string description = clean_text(item.description);
    const size_t first_char = description.find_first_not_of(" \n");
    const std::string trimmed =
        first_char == std::string::npos
            ? std::string()
            : description.substr(first_char, description.find_last_not_of(" \n") - first_char + 1);
    std::vector<std::string> lines = ts.wrap(trimmed, body, desc_room);
    const bool discount = is_nonzero(item.discount_percent);
    const std::string rate = col.rate ? line_rate(in.doc, item) : std::string();
    // Extra small lines under the description: the discount, the exemption.
    std::vector<std::string> notes;
    if (discount) notes.push_back("abzüglich " + print_decimal(item.discount_percent) + " % Rabatt");
    if (col.rate)
      if (std::string why = exemption_text(in.doc, item); !why.empty())
        for (std::string& l : ts.wrap(why, body, desc_room)) notes.push_back(std::move(l));
    const std::string unit = clean_text(item.unit);
    const std::string quantity = print_decimal(item.quantity) + (unit.empty() ? "" : " " + unit);
    const bool last_row = n + 1 == in.doc.items.size();

    Group row;
    if (n == 0) row.chunks.push_back(head);  // the head never stands alone at a page foot
    // Each description line is a chunk, so a row taller than a page splits by lines.
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool first = i == 0;
      const bool end = i + 1 == lines.size() && notes.empty();
      const double h = lh + (first ? inset : 0) + (end ? inset : 0);
      row.chunks.push_back(Chunk{
          h, [&ts, &m, col, text = lines[i], first, end, last_row, n, quantity, rate, item, body, bold, lh, inset](
                 Page& page, double top) {
            const double y = top + (first ? inset : 0);
            if (first) {
              page.items.push_back(ts.run(std::to_string(n + 1), col.pos_x, y, lh, body, muted_colour()));
              page.items.push_back(ts.run_right(quantity, col.qty_right, y, lh, body, kBody));
              if (col.rate) page.items.push_back(ts.run_right(rate, col.rate_right, y, lh, body, kBody));
              page.items.push_back(
                  ts.run_right(format_eur(item.unit_price_net_cents), col.price_right, y, lh, body, kBody));
              page.items.push_back(ts.run_right(format_eur(item.line_net_cents), col.amount_right, y, lh, bold, kBody));
            }
            if (!text.empty()) page.items.push_back(ts.run(text, col.desc_x, y, lh, body, kBody));
            if (end && !last_row) {
              const double sep = y + lh + inset;
              page.items.push_back(LineItem{m.left, sep, m.right, sep, 0.75, kSeparator});
            }
          }});
    }
    for (size_t i = 0; i < notes.size(); ++i) {
      const bool end = i + 1 == notes.size();
      row.chunks.push_back(Chunk{lh + (end ? inset : 0), [&ts, &m, col, text = notes[i], end, last_row, body, lh,
                                                          inset](Page& page, double top) {
                                   page.items.push_back(ts.run(text, col.desc_x, top, lh, body, discount_colour()));
                                   if (end && !last_row) {
                                     const double sep = top + lh + inset;
                                     page.items.push_back(LineItem{m.left, sep, m.right, sep, 0.75, kSeparator});
                                   }
                                 }});
    }
    block.groups.push_back(std::move(row));
  }
  if (block.groups.empty()) block.groups.push_back(Group{{head}});
  return block;
}

std::optional<Block> totals_block(const BlockInput& in) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  const documents::engine::DocumentRow& d = in.doc.document;
  const double box_w = 0.58 * m.width;
  const double x = m.right - box_w;
  const Font body{m.body};
  const double row_h = m.line(m.body) + 2 * m.px(5);

  Group group;
  const auto add_row = [&](std::string label, Cents amount, Colour colour) {
    group.chunks.push_back(
        Chunk{row_h, [&ts, &m, x, label = std::move(label), amount, colour, body, row_h](Page& page, double top) {
                page.items.push_back(ts.run(label, x, top, row_h, body, colour));
                page.items.push_back(ts.run_right(format_eur(amount), m.right, top, row_h, body, colour));
              }});
  };
  add_row("Nettobetrag", d.total_net_cents, kBody);
  if (!in.doc.small_business) {
    // With more than one group the net of each stands beside its tax, so that the
    // amounts can be told apart by rate.
    const bool split = d.tax_groups.size() > 1;
    for (const documents::engine::TaxGroup& tax : d.tax_groups) {
      if (split) add_row("Netto " + group_label(tax), tax.net, kSecondary);
      if (is_untaxed_category(tax.tax_category)) continue;
      add_row("zzgl. " + print_decimal(tax.rate) + " % USt", tax.tax, kSecondary);
    }
  }

  const Font grand{m.grand, true};
  const double gap = m.px(12);
  const double box_h = m.line(m.grand) + 2 * m.px(14);
  group.chunks.push_back(Chunk{
      gap + box_h, [&ts, &m, x, box_w, gap, box_h, grand, gross = d.total_gross_cents](Page& page, double top) {
        BoxItem box;
        box.x = x;
        box.y = top + gap;
        box.w = box_w;
        box.h = box_h;
        box.radius = m.radius;
        box.filled = true;
        box.fill = Colour{m.accent.r, m.accent.g, m.accent.b, 0.10};
        box.framed = true;
        box.frame = Colour{m.accent.r, m.accent.g, m.accent.b, 0.42};
        box.frame_width = m.px(1);
        page.items.push_back(box);
        // The bar follows the straight part of the left edge.
        BoxItem bar;
        bar.x = x;
        bar.y = box.y + m.radius * 0.5;
        bar.w = m.px(4);
        bar.h = box_h - m.radius;
        bar.radius = m.px(2);
        bar.filled = true;
        bar.fill = m.accent;
        page.items.push_back(bar);
        page.items.push_back(ts.run("Gesamtbetrag", x + m.px(16), box.y, box_h, grand, m.accent));
        page.items.push_back(ts.run_right(format_eur(gross), x + box_w - m.px(16), box.y, box_h, grand, m.accent));
      }});

  Block block;
  block.gap = m.dpx(22);
  block.groups.push_back(std::move(group));
  return block;
}

}  // namespace velkor::sales::pdf::detail
