/*
 * Keeps named rows in insertion order with a case-folded index, and computes them lazily for one
 * set of caller values. RowSheet::add trims each name and indexes only the first row of each
 * folded key. RowEvaluation copies the caller values into a map under folded keys. resolve checks
 * that map first and then the sheet, and row() runs a row's formula through evaluate, which calls
 * back into resolve for every name it meets. state_ and cache_ run parallel to rows_ and are sized
 * from the sheet at construction, so they cover only the rows present at that moment.
 */
#include "commerce/formula/named_rows.h"

#include "commerce/formula/formula_errors.h"
#include "commerce/formula/names.h"
#include "common/decimal/white_space.h"

namespace velkor::commerce {

void RowSheet::add_formula(std::string name, std::string_view formula) {
  add_parsed(std::move(name), parse_formula(formula));
}

void RowSheet::add_parsed(std::string name, Result<Formula> formula) {
  add(Row{std::move(name), std::move(formula), std::nullopt});
}

void RowSheet::add_value(std::string name, std::optional<decimal::Decimal> value) {
  add(Row{std::move(name), std::nullopt, std::move(value)});
}

void RowSheet::add(Row row) {
  row.name = std::string(decimal::trim_white_space(row.name));
  // emplace leaves an existing key untouched, so after "Jahr" and then "jahr" the key "jahr" still
  // points at the first row. The later row stays in rows_ and can still be reached through
  // row_value(index).
  index_.emplace(fold_name(row.name), rows_.size());  // keeps the first row of a name
  rows_.push_back(std::move(row));
}

// The key must already be folded; find does no trimming or case folding of its own.
std::optional<size_t> RowSheet::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

RowEvaluation::RowEvaluation(const RowSheet& sheet, const NamedValues& values)
    : sheet_(sheet), state_(sheet.size(), State::kPending), cache_(sheet.size()) {
  // When two caller names fold alike, emplace keeps the first one.
  for (const auto& [name, value] : values) values_.emplace(fold_name(name), value);
}

Result<decimal::Decimal> RowEvaluation::value_of(std::string_view name) {
  // The trimmed written form is kept so that error messages show the name as the caller wrote it.
  const std::string written(decimal::trim_white_space(name));
  const std::string key = fold_name(written);
  return resolve(NameRef{written, key}, budget_);
}

Result<decimal::Decimal> RowEvaluation::row_value(size_t index) {
  // Goes straight to the row, so a caller value with the same name does not override it here,
  // unlike value_of.
  return row(index, sheet_.rows_[index].name, budget_);
}

Result<decimal::Decimal> RowEvaluation::evaluate_formula(const Formula& formula) {
  return evaluate(formula, *this, budget_);
}

Result<decimal::Decimal> RowEvaluation::resolve(const NameRef& name, EvalBudget& budget) {
  // Skips the hash lookup when there are no caller values.
  if (!values_.empty()) {
    auto it = values_.find(std::string(name.key));
    if (it != values_.end()) {
      // A known caller name without a value is an error. It does not fall through to a row of the
      // same name.
      if (!it->second) return formula_errors::name_without_value(name.written);
      return *it->second;
    }
  }
  auto index = sheet_.find(name.key);
  if (!index) return formula_errors::unknown_name(name.written);
  return row(*index, name.written, budget);
}

Result<decimal::Decimal> RowEvaluation::row(size_t index, std::string_view written, EvalBudget& budget) {
  const RowSheet::Row& r = sheet_.rows_[index];
  // Plain rows have no formula and so cannot take part in a cycle; they need no state and no cache
  // entry.
  if (!r.formula) {
    if (!r.value) return formula_errors::name_without_value(written);
    return *r.value;
  }
  switch (state_[index]) {
    case State::kDone:
      return *cache_[index];
    case State::kRunning:
      // Names the row that is already running, which is the one re-entered. With A = B + 1 and B =
      // a * 2, asking for A runs A, then B, then asks for A again, so the message names A.
      return formula_errors::cycle(r.name);
    case State::kPending:
      break;
  }
  // The row is marked running before its formula starts, so a path that leads back to this row is
  // caught as a cycle instead of recursing without end.
  state_[index] = State::kRunning;
  // A formula that failed to parse gives its parse error as the row's result, at every place the
  // row is used.
  Result<decimal::Decimal> result =
      *r.formula ? evaluate(r.formula->value(), *this, budget) : Result<decimal::Decimal>(r.formula->error());
  // Errors are cached as well. In the cycle example B caches the error naming A, so a later
  // value_of("B") repeats it without computing again.
  cache_[index] = result;
  state_[index] = State::kDone;
  return result;
}

}  // namespace velkor::commerce
