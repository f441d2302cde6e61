/*
 * Reads receipt fields out of OCR text by rules. The text is split into trimmed, non-empty lines,
 * and amounts are parsed per line after an O or o that stands where a digit belongs is read as 0.
 * The gross total comes from the strongest tier of keyword lines, else the largest amount
 * anywhere. Lines with a tax rate give the rate and the summed tax, and separate regex scans find
 * the date, IBAN, VAT ID, tax number, invoice number and supplier. A confidence score adds weights
 * for what was found. plausibility_findings adds warnings and is also applied to AI results.
 */
#include "books/receipts/receipt_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "books/receipts/einvoice_values.h"
#include "common/iban.h"
#include "common/vat_id.h"

namespace velkor::books::receipts {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// An O or o read where a 0 belongs: next to a digit, or between a separator and a digit.
std::string zeros_for_os(std::string_view line) {
  std::string s(line);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'O' && s[i] != 'o') continue;
    const char prev = i > 0 ? s[i - 1] : ' ';
    const char next = i + 1 < s.size() ? s[i + 1] : ' ';
    const bool prev_num = digit(prev) || ((prev == ',' || prev == '.') && i > 1 && digit(s[i - 2]));
    const bool next_num = digit(next) || next == 'O' || next == 'o';
    if (prev_num || (next_num && (prev == ',' || prev == '.'))) s[i] = '0';
  }
  return s;
}

// Splits on line feeds and form feeds. Testing start <= size also handles the last segment when
// the text has no final newline. Lines that are empty after trimming are dropped.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\n\f", start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    if (!line.empty()) out.push_back(line);
    start = end + 1;
  }
  return out;
}

template <typename Words>
bool contains_any_of(const std::string& lower, const Words& words) {
  return std::any_of(std::begin(words), std::end(words),
                     [&](const char* w) { return lower.find(w) != std::string::npos; });
}

bool contains_any(const std::string& lower, std::initializer_list<const char*> words) {
  return contains_any_of(lower, words);
}

const std::regex& percent_pattern() {
  // One or two digits with up to two decimals, an optional space, then a percent sign: for example
  // "19 %" or "7,5%".
  static const std::regex kPercent(R"((\d{1,2}(?:[.,]\d{1,2})?)\s?%)");
  return kPercent;
}

// Without this step "19,00 %" would also be read as the amount 1900 cents.
std::string without_percents(const std::string& line) { return std::regex_replace(line, percent_pattern(), " "); }

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

struct RateLine {
  double rate = 0;
  std::optional<int64_t> tax;
};

// The tax of a rate line from its amounts: a net/tax/gross triple, a net and its tax,
// a gross and the tax inside it, or the tax alone.
std::optional<int64_t> tax_from_amounts(const std::vector<int64_t>& a, double rate) {
  for (size_t i = 0; i + 2 < a.size(); ++i)
    if (abs64(a[i] + a[i + 1] - a[i + 2]) <= 1) return a[i + 1];
  if (a.size() >= 2) {
    const int64_t x = a[a.size() - 2], y = a.back();
    const int64_t big = std::max(x, y), small = std::min(x, y);
    if (abs64(std::llround(big * rate / 100.0) - small) <= 2) return small;
    if (abs64(std::llround(big * rate / (100.0 + rate)) - small) <= 2) return small;
    return y;
  }
  if (a.size() == 1) return a[0];
  return std::nullopt;
}

// Dates in day.month.year form (a two-digit year gets "20" put before it), ISO form and
// day/month/year form are collected line by line. date_value rejects invalid dates, and dates
// after today are skipped. The first date on a line containing "datum" or "date" wins; otherwise
// the first date in the text does.
std::optional<std::string> find_date(const std::vector<std::string>& lines, const std::string& today) {
  static const std::regex kGerman(R"((\d{1,2})\.\s?(\d{1,2})\.\s?(\d{4}|\d{2})(?!\d))");
  static const std::regex kIso(R"((\d{4})-(\d{2})-(\d{2}))");
  static const std::regex kSlash(R"((\d{1,2})/(\d{1,2})/(\d{4}))");
  std::optional<std::string> first, labelled;
  for (const auto& raw : lines) {
    const std::string line = zeros_for_os(raw);
    const std::string lower = ascii_lower(line);
    auto take = [&](const std::string& iso) {
      auto d = date_value(iso);
      if (!d || (!today.empty() && *d > today)) return;
      if (!first) first = d;
      if (!labelled && contains_any(lower, {"datum", "date"})) labelled = d;
    };
    std::smatch m;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kGerman); it != std::sregex_iterator(); ++it) {
      std::string year = (*it)[3];
      if (year.size() == 2) year = "20" + year;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s-%02d-%02d", year.c_str(), std::stoi((*it)[2]), std::stoi((*it)[1]));
      take(buf);
    }
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kIso); it != std::sregex_iterator(); ++it)
      take((*it)[0]);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kSlash); it != std::sregex_iterator(); ++it) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s-%02d-%02d", std::string((*it)[3]).c_str(), std::stoi((*it)[2]),
                    std::stoi((*it)[1]));
      take(buf);
    }
  }
  return labelled ? labelled : first;
}

std::optional<std::string> find_iban(const std::vector<std::string>& lines) {
  // Each match is compacted and must give an empty result from iban_problem.
  static const std::regex kIban(R"([A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?)");
  for (const auto& line : lines)
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kIban); it != std::sregex_iterator(); ++it) {
      const std::string iban = compact_iban((*it)[0].str());
      if (iban_problem(iban).empty()) return iban;
    }
  return std::nullopt;
}

std::optional<std::string> find_vat_id(const std::vector<std::string>& lines) {
  static const std::regex kVat(R"((?:^|[^A-Z0-9])([A-Z]{2} ?[A-Z0-9][0-9 ]{7,13}[0-9]))");
  for (const auto& line : lines)
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kVat); it != std::sregex_iterator(); ++it) {
      const std::string candidate = (*it)[1].str();
      // A candidate that is a valid IBAN is skipped. A VAT ID is accepted when it is valid or its
      // format fits with an unknown check digit, and the normalized form is returned.
      if (iban_problem(candidate).empty()) continue;
      const VatCheck check = check_vat_id(candidate);
      if (check.verdict == VatVerdict::Gueltig || check.verdict == VatVerdict::FormatOkPruefzifferUnbekannt)
        return check.normalized;
    }
  return std::nullopt;
}

// Only lines carrying a tax-number label are searched. The number is either slash-separated groups
// or 10 to 13 digits.
std::optional<std::string> find_tax_number(const std::vector<std::string>& lines) {
  static const std::regex kNumber(R"((\d{2,3}/\d{3,4}/\d{4,5}|\d{10,13}))");
  for (const auto& line : lines) {
    const std::string lower = ascii_lower(line);
    if (!contains_any(lower, {"st.-nr", "st-nr", "stnr", "st.nr", "steuernummer", "steuer-nr", "steuer nr"})) continue;
    std::smatch m;
    if (std::regex_search(line, m, kNumber)) return m[1].str();
  }
  return std::nullopt;
}

// The token after the label loses any trailing dots and hyphens: "Re-Nr: A-17." gives "A-17".
std::optional<std::string> find_invoice_number(const std::vector<std::string>& lines) {
  static const std::regex kLabel(
      R"((?:rechnungs?[- ]?(?:nr|nummer|no)|rechnung nr|beleg[- ]?(?:nr|nummer)|bon[- ]?(?:nr|nummer)|invoice (?:no|number)|re[- ]?nr)\.?\s*:?\s*([A-Za-z0-9][A-Za-z0-9\-/_.]*))",
      std::regex::icase);
  for (const auto& line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, kLabel)) {
      std::string n = m[1].str();
      while (!n.empty() && (n.back() == '.' || n.back() == '-')) n.pop_back();
      if (!n.empty()) return n;
    }
  }
  return std::nullopt;
}

// Only the first six lines are considered. A line needs at least 3 letters, with bytes from 0x80
// counted as letters so UTF-8 umlauts count, and no more digits than letters. Lines with heading,
// contact or street words are skipped.
std::optional<std::string> find_supplier(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size() && i < 6; ++i) {
    const std::string& line = lines[i];
    const std::string lower = ascii_lower(line);
    int letters = 0, digits = 0;
    for (unsigned char c : line) {
      if (std::isalpha(c) || c >= 0x80) ++letters;
      if (std::isdigit(c)) ++digits;
    }
    if (letters < 3 || digits > letters) continue;
    if (contains_any(lower, {"rechnung", "quittung", "beleg", "datum", "kasse", "tel", "www", "@", "http", "bon",
                             "str.", "straße", "strasse"}))
      continue;
    std::string name = line;
    while (!name.empty() && (name.back() == ',' || name.back() == ':' || name.back() == '-')) name.pop_back();
    return trimmed(name);
  }
  return std::nullopt;
}

}  // namespace

std::vector<int64_t> amounts_in_line(std::string_view raw) {
  // An optional minus, an integer part either plain or in thousand groups joined by ".", ",", "'"
  // or a space, then "." or "," and exactly two decimals.
  static const std::regex kAmount(R"((-?)(\d{1,3}(?:([.,' ])\d{3})*|\d+)([.,])(\d{2}))");
  const std::string line = zeros_for_os(raw);
  std::vector<int64_t> out;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), kAmount); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    const size_t pos = static_cast<size_t>(m.position(0)), end = pos + static_cast<size_t>(m.length(0));
    // Part of a date, a time or a longer number: "15.03.2026", "1.234.567", "12,345".
    if (end < line.size() &&
        (digit(line[end]) || ((line[end] == '.' || line[end] == ',') && end + 1 < line.size() && digit(line[end + 1]))))
      continue;
    if (pos > 0 &&
        (digit(line[pos - 1]) || ((line[pos - 1] == '.' || line[pos - 1] == ',') && pos > 1 && digit(line[pos - 2]))))
      continue;
    const std::string group = m[3].str(), decimal = m[4].str();
    // The same sign as both group and decimal separator, as in "1.234.56", is ambiguous and
    // skipped.
    if (!group.empty() && group == decimal) continue;
    std::string whole = m[2].str();
    whole.erase(std::remove_if(whole.begin(), whole.end(), [](char c) { return !digit(c); }), whole.end());
    // More than 9 integer digits is skipped, which keeps the cent value well within int64.
    // "1.234,56" gives 123456 and "-3,50" gives -350.
    if (whole.size() > 9) continue;
    int64_t cents = std::stoll(whole) * 100 + std::stoll(m[5].str());
    out.push_back(m[1].str() == "-" ? -cents : cents);
  }
  return out;
}

Extraction ocr_extraction(std::string_view text, const std::string& today) {
  const auto lines = lines_of(text);
  Extraction e;
  e.quelle = "ocr";

  // The total: the amount on the line with the strongest keyword.
  static const std::vector<std::vector<const char*>> kTotals{
      {"zu zahlen", "zahlbetrag", "gesamtbetrag", "rechnungsbetrag", "endbetrag", "gesamtsumme"},
      {"summe", "gesamt", "total", "brutto"},
      {"betrag", "bar", "ec-karte", "girocard", "kartenzahlung"}};
  bool by_keyword = false;
  // The first tier with any matching line wins, taking the largest last amount among its lines.
  // Lines with net, subtotal, tax, change or "%" words are excluded. So "Summe 23,80" beats a "Bar
  // 50,00" cash line, because tier two is searched before tier three.
  for (const auto& words : kTotals) {
    std::optional<int64_t> best;
    for (const auto& line : lines) {
      const std::string lower = ascii_lower(line);
      if (!contains_any_of(lower, words)) continue;
      if (contains_any(lower, {"netto", "zwischensumme", "mwst", "ust", "steuer", "rückgeld", "rueckgeld", "%"}))
        continue;
      const auto amounts = amounts_in_line(line);
      if (!amounts.empty() && (!best || amounts.back() > *best)) best = amounts.back();
    }
    if (best) {
      e.brutto_cent = best;
      by_keyword = true;
      break;
    }
  }
  // Without any keyword line the largest amount anywhere counts as gross, and by_keyword stays
  // false, which lowers the confidence.
  if (!e.brutto_cent) {
    for (const auto& line : lines)
      for (int64_t a : amounts_in_line(line))
        if (!e.brutto_cent || a > *e.brutto_cent) e.brutto_cent = a;
  }

  // Rate lines: a percentage beside a tax word (or a one-letter tax class of a till).
  std::map<double, RateLine> rates;
  for (const auto& line : lines) {
    const std::string lower = ascii_lower(line);
    std::smatch m;
    if (!std::regex_search(line, m, percent_pattern())) continue;
    // Taxed means a tax word on the line, or a till tax class: a letter A to D followed by
    // whitespace at the line start.
    const bool taxed = contains_any(lower, {"mwst", "ust", "umsatzsteuer", "vat", "steuer", "mehrwert"}) ||
                       std::regex_search(line, std::regex(R"(^[A-D]\s)"));
    if (!taxed) continue;
    auto rate = number_value(m[1].str());
    // Rates outside 0 to 30 are ignored, and for each rate only its first line counts.
    if (!rate || *rate < 0 || *rate > 30) continue;
    if (rates.count(*rate)) continue;
    RateLine r{*rate, tax_from_amounts(amounts_in_line(without_percents(line)), *rate)};
    // A tax at or above the gross cannot be right and is dropped.
    if (r.tax && e.brutto_cent && *r.tax >= *e.brutto_cent) r.tax.reset();
    rates[*rate] = r;
  }
  if (!rates.empty()) {
    // The highest rate becomes the receipt's rate. The tax is the sum over every rate line whose
    // tax was found.
    e.steuersatz = rates.rbegin()->first;
    int64_t sum = 0;
    bool any = false;
    for (const auto& [rate, r] : rates)
      if (r.tax) {
        sum += *r.tax;
        any = true;
      }
    if (any) e.steuer_cent = sum;
  }

  e.datum = find_date(lines, today);
  e.rechnungsdatum = e.datum;
  e.iban = find_iban(lines);
  e.lieferant_ust_id = find_vat_id(lines);
  if (e.lieferant_ust_id)
    e.lieferant_land = e.lieferant_ust_id->substr(0, 2) == "EL" ? "GR" : e.lieferant_ust_id->substr(0, 2);
  e.steuernummer = find_tax_number(lines);
  e.rechnungsnummer = find_invoice_number(lines);
  e.lieferant = find_supplier(lines);

  // For example, a keyword total, a date and a supplier give 0.05 + 0.3 + 0.15 + 0.1 = 0.6. A
  // single rate whose tax matches the gross within 2 cents adds 0.2. The result is capped at 0.9.
  double k = 0.05;
  if (e.brutto_cent) k += by_keyword ? 0.3 : 0.1;
  if (e.datum) k += 0.15;
  if (e.lieferant) k += 0.1;
  if (e.rechnungsnummer) k += 0.05;
  if (e.lieferant_ust_id || e.steuernummer) k += 0.05;
  if (e.brutto_cent && e.steuer_cent && e.steuersatz && rates.size() == 1) {
    const double gross = static_cast<double>(*e.brutto_cent);
    // The tax inside the gross: 11900 at 19 % gives 11900 − 11900 / 1.19 = 1900.
    const int64_t expected = std::llround(gross - gross / (1 + *e.steuersatz / 100));
    if (abs64(expected - *e.steuer_cent) <= 2) k += 0.2;
  } else if (rates.size() > 1 && e.steuer_cent) {
    k += 0.1;
  }
  e.konfidenz = std::min(k, 0.9);
  e.auffaelligkeiten = plausibility_findings(e, today);
  return e;
}

// The tax check uses the same 2-cent tolerance and skips a gross of zero. The date checks need
// today as a 10-character ISO text. Ten years back is the year minus 10 with month and day
// unchanged, and ISO strings compare correctly as text.
std::vector<std::string> plausibility_findings(const Extraction& e, const std::string& today) {
  std::vector<std::string> out;
  if (e.brutto_cent && e.steuer_cent && e.steuersatz && *e.brutto_cent != 0) {
    const double gross = static_cast<double>(*e.brutto_cent);
    const int64_t expected = std::llround(gross - gross / (1 + *e.steuersatz / 100));
    if (abs64(expected - *e.steuer_cent) > 2)
      out.push_back("Bei " + rate_text(*e.steuersatz) + " % Umsatzsteuer müssten in " + cents_text(*e.brutto_cent) +
                    " brutto etwa " + cents_text(expected) + " Steuer stecken — gelesen wurden " +
                    cents_text(*e.steuer_cent) + ". Bitte mit dem Beleg vergleichen.");
  }
  if (e.datum && today.size() == 10) {
    const std::string ten_years_ago = std::to_string(std::stoi(today.substr(0, 4)) - 10) + today.substr(4);
    if (*e.datum > today)
      out.push_back("Das gelesene Datum " + *e.datum + " liegt in der Zukunft — bitte mit dem Beleg vergleichen.");
    else if (*e.datum < ten_years_ago)
      out.push_back("Das gelesene Datum " + *e.datum +
                    " liegt mehr als zehn Jahre zurück — bitte mit dem Beleg vergleichen.");
  }
  return out;
}

}  // namespace velkor::books::receipts
