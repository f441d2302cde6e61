/*
 * Prints a reminder for an overdue invoice through the invoices' shared page layout. letter_shell
 * copies the invoice's print record and strips everything that belongs only to the invoice, and
 * layout_reminder passes that record to layout_pages. The blocks are parties, fields and intro,
 * then a claim table built from claim_rows. reminder_pdf renders the layout with Cairo and wraps
 * the result as PDF/A-3 without an e-invoice attachment. reminder_pages renders the same layout as
 * PNG pages, and each entry point makes its own font measurer.
 */
#include "sales/pdf/reminder_letter.h"

#include "common/money.h"
#include "sales/pdf/layout.h"
#include "sales/pdf/layout_parts.h"
#include "sales/pdf/pdfa.h"
#include "sales/pdf/render.h"

namespace velkor::sales::pdf {
namespace {

using namespace detail;

// The invoice reshaped for the shared layout: the level as the title, the letter's
// own dates as fields, the reminder text as the introduction. Nothing of the invoice's
// lines, taxes or payment code is printed.
PrintDocument letter_shell(const ReminderLetter& l) {
  // The invoice's recipient, letterhead, design, number and dates are kept; only what follows is
  // replaced.
  PrintDocument doc = l.invoice;
  doc.kind_label = l.level_name;
  doc.tax_document = false;
  doc.payable = false;
  doc.payment_code.clear();
  doc.document.delivery_date.reset();
  doc.document.intro = l.text;
  doc.document.outro.reset();
  doc.document.legal_notes.clear();
  doc.items.clear();
  // The kind's own fields are replaced by just the letter date and the deadline.
  doc.fields = {{"Datum", format_german(l.letter_date)}, {"Zahlbar bis", format_german(l.due_by)}};
  return doc;
}

struct ClaimRow {
  std::string label;
  int64_t cents = 0;
  bool total = false;
};

std::vector<ClaimRow> claim_rows(const ReminderLetter& l) {
  // The open amount is always the first row; the fee is shown only when it is non-zero.
  std::vector<ClaimRow> rows{{"Offener Rechnungsbetrag", l.open_cents}};
  if (l.fee_cents != 0) rows.push_back({"Mahngebühr", l.fee_cents});
  for (const ClaimInterest& i : l.interest) {
    // A segment is skipped only when both its interest and its base amount are zero.
    if (i.interest_cents == 0 && i.amount_cents == 0) continue;
    // For example, 01.02.2026 to 02.03.2026 on 6900 cents at "9,12" over 30 days gives
    // "Verzugszinsen 9,12 % p. a. auf 69,00 €, 01.02.2026 – 02.03.2026 (30 Tage)"; one day reads
    // "Tag".
    rows.push_back({"Verzugszinsen " + i.rate + " % p. a. auf " + format_eur(Cents(i.amount_cents)) + ", " +
                        format_german(i.from) + " – " + format_german(i.to) + " (" + std::to_string(i.days) +
                        (i.days == 1 ? " Tag)" : " Tage)"),
                    i.interest_cents});
  }
  // The total is taken from total_cents as given and is not summed from the rows above; it is the
  // only row flagged total.
  rows.push_back({"Gesamtforderung, zahlbar bis " + format_german(l.due_by), l.total_cents, true});
  return rows;
}

Block claim_block(const BlockInput& in, const ReminderLetter& l) {
  const Metrics& m = in.ts.metrics();
  const Typesetter& ts = in.ts;
  const Font head_font{m.table_head, true, 0.02 * m.table_head};
  const double head_h = m.line(m.table_head) + 2 * m.dpx(9);
  const double amount_right = m.right - m.dpx(10);
  const double label_x = m.left + m.dpx(10);
  // Labels wrap within 72 % of the text width; the rest holds the right-aligned amount.
  const double label_w = m.width * 0.72;
  const Font body{m.table_body};
  const Font bold{m.table_body, true};
  const double lh = m.line(m.table_body);
  const double inset = m.dpx(7);

  Block block;
  block.gap = m.dpx(26);
  Group group;
  // The header is a rounded bar filled in the accent colour, with the column titles in white.
  group.chunks.push_back(Chunk{head_h, [&ts, &m, head_font, head_h, label_x, amount_right](Page& page, double top) {
                                 BoxItem bar;
                                 bar.x = m.left;
                                 bar.y = top;
                                 bar.w = m.width;
                                 bar.h = head_h;
                                 bar.radius = 0.5 * m.radius;
                                 bar.filled = true;
                                 bar.fill = m.accent;
                                 page.items.push_back(bar);
                                 page.items.push_back(ts.run("Forderung", label_x, top, head_h, head_font, kWhite));
                                 page.items.push_back(
                                     ts.run_right("Betrag", amount_right, top, head_h, head_font, kWhite));
                               }});
  for (const ClaimRow& row : claim_rows(l)) {
    const Font& font = row.total ? bold : body;
    const auto lines = ts.wrap(row.label, font, label_w);
    // Row height follows the wrapped label: two lines give 2 × lh plus the inset above and below.
    const double h = static_cast<double>(lines.size()) * lh + 2 * inset;
    const std::string amount = format_eur(Cents(row.cents));
    group.chunks.push_back(Chunk{
        h,
        [&ts, &m, lines, amount, font, lh, inset, h, label_x, amount_right, total = row.total](Page& page, double top) {
          // The total row gets a heavier accent rule above it; every other row gets a thin
          // separator at its bottom edge.
          if (total) {
            page.items.push_back(LineItem{m.left, top, m.right, top, 1.2, m.accent});
          } else {
            page.items.push_back(LineItem{m.left, top + h, m.right, top + h, 0.75, kSeparator});
          }
          double y = top + inset;
          for (const std::string& line : lines) {
            page.items.push_back(ts.run(line, label_x, y, lh, font, kBody));
            y += lh;
          }
          // The amount is aligned with the label's first line.
          page.items.push_back(ts.run_right(amount, amount_right, top + inset, lh, font, kBody));
        }});
  }
  block.groups.push_back(std::move(group));
  return block;
}

}  // namespace

Result<DisplayList> layout_reminder(const ReminderLetter& letter, const TextMeasure& measure) {
  const PrintDocument doc = letter_shell(letter);
  return layout_pages(doc, measure, [&letter](const BlockInput& in) {
    std::vector<std::pair<std::string, Block>> blocks;
    using Builder = std::optional<Block> (*)(const BlockInput&);
    // These builders run in this order, and any builder that returns no block is skipped.
    const std::pair<const char*, Builder> builders[] = {
        {"parties", parties_block}, {"fields", fields_block}, {"intro", intro_block}};
    for (const auto& [name, build] : builders) {
      if (auto b = build(in)) blocks.emplace_back(name, std::move(*b));
    }
    // The claim table is always added last.
    blocks.emplace_back("claim", claim_block(in, letter));
    return blocks;
  });
}

Result<std::string> reminder_pdf(const ReminderLetter& letter) {
  auto measure = make_font_measure();
  auto list = layout_reminder(letter, *measure);
  if (!list) return list.error();
  PdfMeta meta;
  // For example "1. Mahnung zu Rechnung RE-2026-0042"; without a number the title ends in
  // "Rechnung ".
  meta.title = letter.level_name + " zu Rechnung " + letter.invoice.document.number.value_or("");
  // Without a run timestamp, the letter date stands in for the PDF's creation date.
  meta.created = letter.created.empty() ? format_iso(letter.letter_date) : letter.created;
  auto drawn = render_pdf(*list, meta.title);
  if (!drawn) return drawn.error();
  // einvoice_xml stays empty, so no XML is attached and no fx: schema is written.
  return make_pdfa3(*drawn, meta);
}

Result<std::vector<std::string>> reminder_pages(const ReminderLetter& letter, double scale) {
  auto measure = make_font_measure();
  auto list = layout_reminder(letter, *measure);
  if (!list) return list.error();
  // render_png rejects a scale outside (0, 4].
  return render_png(*list, scale);
}

}  // namespace velkor::sales::pdf
