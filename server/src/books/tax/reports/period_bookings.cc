/*
 * Reads the stored tax bookings of a period for one area or for a whole company. Purchases are
 * dated either by invoice day or, for the EÜR, by the expense's payment day. Sales are dated by
 * their accrual day or, on a cash basis, counted only in the amount paid in the period; the
 * cash-basis engine spreads that amount over the document's groups, and paid_share writes it back
 * into each row. period_sums groups the same rows in the database for the VAT return and, on a
 * cash basis, appends the individually spread sales rows.
 */
#include "books/tax/reports/period_bookings.h"

#include <cstdlib>
#include <map>

#include "books/tax/engine/cash_basis.h"
#include "platform/db/values.h"

namespace velkor::books::tax {
namespace {

using db::int_of;
using db::text_of;

// The column order is the contract with read_row. The first 23 columns are read as texts in this
// order and the nine after them as integers, and each query adds its one extra column at index
// kFixed.
constexpr const char* kColumns =
    "b.quelle, b.quelle_id, b.beleg_typ, b.seite, b.kategorie, b.satz, b.tag, b.rechnungstag, b.land, b.land_klasse, "
    "b.ustid, b.gegenpartei, b.beleg, b.land_roh, b.kz_basis, b.kz_steuer, b.kz_vorsteuer, b.euer_zeile, b.zm_art, "
    "b.oss_klasse, b.vorsteuer_gruppe, b.herkunft, b.hinweis, b.kleinunternehmer, b.netto_cents, b.steuer_cents, "
    "b.brutto_cents, b.basis_cents, b.geschuldet_cents, b.vorsteuer_cents, b.nicht_abziehbar_cents, b.euer_cents";
// This is the number of columns in kColumns, which is also the index of the extra day or paid
// column that a query adds after them.
constexpr size_t kFixed = 32;

PeriodBooking read_row(const std::vector<db::Value>& c) {
  PeriodBooking b;
  // Pointer i receives column i, so a column inserted into kColumns needs its field inserted at
  // the same place here.
  std::string* texts[] = {&b.source,  &b.source_id,   &b.type,        &b.side,          &b.category, &b.rate,
                          &b.day,     &b.invoice_day, &b.country,     &b.country_class, &b.vat_id,   &b.party,
                          &b.number,  &b.raw_country, &b.kz_base,     &b.kz_tax,        &b.kz_input, &b.euer_line,
                          &b.zm_kind, &b.oss_class,   &b.input_group, &b.origin,        &b.note};
  for (size_t i = 0; i < std::size(texts); ++i) *texts[i] = text_of(c[i]);
  b.small_business = int_of(c[23]) != 0;
  b.net = int_of(c[24]);
  b.tax = int_of(c[25]);
  b.gross = int_of(c[26]);
  b.base = int_of(c[27]);
  b.owed = int_of(c[28]);
  b.input = int_of(c[29]);
  b.not_deductible = int_of(c[30]);
  b.euer = int_of(c[31]);
  return b;
}

// The scope ids are appended to params after from and to, so their placeholders start at ?3; two
// area ids give "b.workspace_id IN (?3, ?4)". The column name is inserted into the SQL text as it
// stands.
std::string scope_sql(const Scope& scope, std::vector<db::Value>& params) {
  std::string in;
  for (const auto& id : scope.ids) {
    params.push_back(id);
    in += (in.empty() ? "?" : ", ?") + std::to_string(params.size());
  }
  // An empty id list yields a condition no row meets, so the query returns nothing instead of
  // having an empty IN list.
  if (in.empty()) return "1 = 0";
  return "b." + scope.column + " IN (" + in + ")";
}

// A sales row scaled to the paid share `part` of its group.
PeriodBooking paid_share(PeriodBooking b, const GroupAmount& part) {
  // A row keeps a base or an owed amount only if it had one before. For example, a sale with
  // neither base nor base Kennzahl stays at base 0 even when it is paid.
  const bool had_base = b.base != 0 || !b.kz_base.empty();
  const bool owes = b.owed != 0;
  b.net = part.net;
  b.tax = part.tax;
  b.gross = part.net + part.tax;
  b.base = had_base ? part.net : 0;
  b.owed = owes ? part.tax : 0;
  // The EÜR amount follows the regime: a Kleinunternehmer counts the paid gross, otherwise the
  // paid net counts, and only for rows with an EÜR line. For part {net 10000, tax 1900}, a regular
  // row with a line gets gross 11900 and euer 10000.
  b.euer = b.small_business ? b.gross : (b.euer_line.empty() ? 0 : part.net);
  return b;
}

}  // namespace

Result<std::vector<PeriodBooking>> period_bookings(db::Session& s, const Scope& scope, const std::string& from,
                                                   const std::string& to, Basis sales_basis, bool purchases_when_paid) {
  std::vector<PeriodBooking> out;
  // Purchases.
  {
    std::vector<db::Value> params{from, to};
    const std::string where = scope_sql(scope, params);
    // The day is NULL when a purchase has a due date but no payment, or has neither payment nor
    // expense date. A NULL day fails both range tests, so such a purchase is left out until it is
    // paid.
    const std::string day = purchases_when_paid
                                ? "coalesce(e.paid_on, CASE WHEN e.faellig_am IS NULL THEN e.expense_date END)"
                                : "b.rechnungstag";
    // The payment day lives on the expense: it may be set after confirmation.
    const std::string join = purchases_when_paid ? " JOIN expenses e ON e.id = b.quelle_id" : "";
    auto r = s.query(std::string("SELECT ") + kColumns + ", " + day + " FROM steuer_buchungen b" + join +
                         " WHERE b.seite = 'eingang' AND " + where + " AND " + day + " >= ?1 AND " + day + " <= ?2",
                     params);
    if (!r) return r.error();
    for (const auto& c : r->rows) {
      PeriodBooking b = read_row(c);
      // The row's own day is replaced by the payment day computed in the query.
      if (purchases_when_paid) b.day = text_of(c[kFixed]);
      out.push_back(std::move(b));
    }
  }
  // On an accrual basis the sales are simply those whose day lies in the period, and the function
  // returns here.
  if (sales_basis == Basis::Accrual) {
    std::vector<db::Value> params{from, to};
    const std::string where = scope_sql(scope, params);
    auto r = s.query(std::string("SELECT ") + kColumns + " FROM steuer_buchungen b WHERE b.seite = 'ausgang' AND " +
                         where + " AND b.tag >= ?1 AND b.tag <= ?2",
                     params);
    if (!r) return r.error();
    for (const auto& c : r->rows) out.push_back(read_row(c));
    return out;
  }
  // Cash basis: invoices and credit notes by their payments in the period (those made
  // after the document's cancellation are the cancellation's business), cancellations
  // on their day with at most what the cancelled document had received by then.
  std::vector<db::Value> params{from, to};
  const std::string where = scope_sql(scope, params);
  // For a cancellation, the paid column is what the cancelled document (bezug_id) had received up
  // to the cancellation's day. For any other document, it is the payments inside the period,
  // leaving out those made after a cancellation of that document was issued. Rows are selected to
  // match: cancellations dated in the period, and other documents with at least one payment in it.
  auto r = s.query(
      std::string("SELECT ") + kColumns +
          ", CASE WHEN b.beleg_typ = 'cancellation' THEN "
          "(SELECT coalesce(CAST(sum(p.amount_cents) AS bigint), 0) FROM payments p WHERE p.document_id = b.bezug_id "
          "AND p.paid_on <= b.rechnungstag) ELSE "
          "(SELECT coalesce(CAST(sum(p.amount_cents) AS bigint), 0) FROM payments p WHERE p.document_id = b.quelle_id "
          "AND p.paid_on >= ?1 AND p.paid_on <= ?2 AND NOT EXISTS (SELECT 1 FROM documents_fin c WHERE "
          "c.cancels_id = p.document_id AND c.issue_date < p.paid_on)) END AS bezahlt "
          "FROM steuer_buchungen b WHERE b.seite = 'ausgang' AND " +
          where +
          " AND ((b.beleg_typ = 'cancellation' AND b.rechnungstag >= ?1 AND b.rechnungstag <= ?2) OR "
          "(b.beleg_typ <> 'cancellation' AND EXISTS (SELECT 1 FROM payments p WHERE p.document_id = b.quelle_id AND "
          "p.paid_on >= ?1 AND p.paid_on <= ?2))) ORDER BY b.quelle_id, b.gruppe",
      params);
  if (!r) return r.error();
  // Rows are collected per source document because the paid amount belongs to the document and is
  // spread across all of its groups together.
  std::map<std::string, std::vector<std::pair<PeriodBooking, int64_t>>> docs;
  for (const auto& c : r->rows) {
    PeriodBooking b = read_row(c);
    const int64_t paid = int_of(c[kFixed]);
    docs[b.source_id].emplace_back(std::move(b), paid);
  }
  for (auto& [id, rows] : docs) {
    int64_t gross = 0;
    std::vector<GroupAmount> groups;
    for (const auto& [b, paid] : rows) {
      gross += b.gross;
      groups.push_back({b.net, b.tax});
    }
    // The paid sum and the document type are taken from the document's first row.
    const int64_t paid = rows.front().second;
    // A negative gross sum, as for a credit note, turns the paid amount negative, so the shares
    // carry the document's sign; gross -11900 with 5950 paid gives a total of -5950.
    const int64_t sign = gross < 0 ? -1 : 1;
    const int64_t total =
        rows.front().first.type == "cancellation" ? sign * -cancellation_cash(gross, paid) : sign * paid;
    // parts is read by the same index as rows, one share per group in the order the groups were
    // collected.
    const std::vector<GroupAmount> parts = spread_payment(total, groups);
    for (size_t i = 0; i < rows.size(); ++i) {
      PeriodBooking b = paid_share(rows[i].first, parts[i]);
      // Paid rows are dated on the period's first day because only the sum paid in the period
      // counts; cancellations keep their own date.
      if (b.type != "cancellation") b.day = from;  // paid within the period
      out.push_back(std::move(b));
    }
  }
  return out;
}

Result<std::vector<PeriodBooking>> period_sums(db::Session& s, const Scope& scope, const std::string& from,
                                               const std::string& to, Basis sales_basis) {
  std::vector<PeriodBooking> out;
  std::vector<db::Value> params{from, to};
  const std::string where = scope_sql(scope, params);
  // Sales by the accrual day unless they go by payments; purchases by invoice date.
  const std::string sides = sales_basis == Basis::Accrual
                                ? "((b.seite = 'ausgang' AND b.tag >= ?1 AND b.tag <= ?2) OR (b.seite = 'eingang' AND "
                                  "b.rechnungstag >= ?1 AND b.rechnungstag <= ?2))"
                                : "(b.seite = 'eingang' AND b.rechnungstag >= ?1 AND b.rechnungstag <= ?2)";
  auto r = s.query(
      "SELECT b.seite, b.kategorie, b.kz_basis, b.kz_steuer, b.kz_vorsteuer, b.land_klasse, b.oss_klasse, count(*), "
      "CAST(sum(b.netto_cents) AS bigint), CAST(sum(b.basis_cents) AS bigint), CAST(sum(b.geschuldet_cents) AS "
      "bigint), "
      "CAST(sum(b.vorsteuer_cents) AS bigint) FROM steuer_buchungen b WHERE " +
          where + " AND " + sides +
          " GROUP BY b.seite, b.kategorie, b.kz_basis, b.kz_steuer, b.kz_vorsteuer, b.land_klasse, b.oss_klasse",
      params);
  if (!r) return r.error();
  // The summed rows fill only count, net, base, owed and input, and leave tax, gross and EÜR
  // amounts at zero.
  for (const auto& c : r->rows) {
    PeriodBooking b;
    b.side = text_of(c[0]);
    b.category = text_of(c[1]);
    b.kz_base = text_of(c[2]);
    b.kz_tax = text_of(c[3]);
    b.kz_input = text_of(c[4]);
    b.country_class = text_of(c[5]);
    b.oss_class = text_of(c[6]);
    b.count = int_of(c[7]);
    b.net = int_of(c[8]);
    b.base = int_of(c[9]);
    b.owed = int_of(c[10]);
    b.input = int_of(c[11]);
    out.push_back(std::move(b));
  }
  // The cash sales rows keep count 1 and are not merged, so one reading may appear in several
  // rows.
  if (sales_basis == Basis::Cash) {
    auto sales = period_bookings(s, scope, from, to, Basis::Cash);
    if (!sales) return sales.error();
    for (auto& b : *sales)
      if (b.side == "ausgang") out.push_back(std::move(b));
  }
  return out;
}

}  // namespace velkor::books::tax
