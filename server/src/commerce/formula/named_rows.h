// Named rows: a set of rows, each a formula or a plain value, that refer to each
// other by name ("[Miete] * 12"). A RowSheet parses every formula once and is then
// immutable (share it between threads freely); a RowEvaluation computes rows
// lazily for one set of caller values and belongs to one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commerce/formula/formula.h"
#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::commerce {

class RowSheet {
 public:
  // Rows are found by name trimmed and without regard to case; when two rows share
  // a name, the first one counts. A formula that does not parse keeps its error,
  // which is raised wherever the row is needed.
  void add_formula(std::string name, std::string_view formula);
  void add_parsed(std::string name, Result<Formula> formula);
  // A plain value; nullopt is a row without value.
  void add_value(std::string name, std::optional<decimal::Decimal> value);

  size_t size() const { return rows_.size(); }
  // Index of the row with this comparison key (fold_name), if any.
  std::optional<size_t> find(std::string_view key) const;

 private:
  friend class RowEvaluation;
  struct Row {
    std::string name;                        // trimmed, as written
    std::optional<Result<Formula>> formula;  // set for formula rows
    std::optional<decimal::Decimal> value;   // plain rows
  };
  void add(Row row);

  std::vector<Row> rows_;
  std::unordered_map<std::string, size_t> index_;
};

// Caller values: name → value, nullopt for a name that is known but has no value.
using NamedValues = std::vector<std::pair<std::string, std::optional<decimal::Decimal>>>;

class RowEvaluation : public NameResolver {
 public:
  // `sheet` must outlive the evaluation. Caller values take precedence over rows.
  RowEvaluation(const RowSheet& sheet, const NamedValues& values);

  // The value of a name. Errors: "„x" kenne ich nicht." (neither a caller value
  // nor a row), "„x" hat keinen Wert.", "Ringbezug über „x"." (a row needed again
  // while it is being computed; the message names that row), and the error of the
  // row's formula, which is also raised wherever the row is referenced. Each row
  // is computed at most once per evaluation, value or error.
  Result<decimal::Decimal> value_of(std::string_view name);
  // The value of row `index` (< sheet.size()); a plain row without value fails
  // with "„x" hat keinen Wert.".
  Result<decimal::Decimal> row_value(size_t index);
  // A further formula computed against the caller values and the rows.
  Result<decimal::Decimal> evaluate_formula(const Formula& formula);

  Result<decimal::Decimal> resolve(const NameRef& name, EvalBudget& budget) override;

 private:
  enum class State : uint8_t { kPending, kRunning, kDone };
  Result<decimal::Decimal> row(size_t index, std::string_view written, EvalBudget& budget);

  const RowSheet& sheet_;
  std::unordered_map<std::string, std::optional<decimal::Decimal>> values_;
  std::vector<State> state_;
  std::vector<std::optional<Result<decimal::Decimal>>> cache_;
  EvalBudget budget_;
};

}  // namespace velkor::commerce
