// The formula language of calculation sheets: "=wenn(Umsatz>1000; [Miete Büro]*12; 0)".
// A formula is parsed once into an immutable Formula and evaluated as often as
// needed against a NameResolver that supplies the values of names. A Formula may be
// shared between threads; a resolver and a budget belong to one evaluation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::commerce {

inline constexpr size_t kMaxFormulaLength = 10000;  // characters of the trimmed text
inline constexpr int kMaxFormulaNesting = 200;      // parentheses, calls and signs

// A name as written in the formula and its comparison key (see fold_name).
struct NameRef {
  std::string_view written;
  std::string_view key;
};

// Bounds the recursion of one evaluation, including rows that refer to rows, so
// that a long chain of references fails with "Die Formel ist zu verschachtelt."
// instead of running out of stack. One level costs about 1 KB of stack in a
// release build: evaluate on threads with at least 4 MB (the Linux default is 8 MB).
// A chain of rows like "[vorige Zeile] * 1,02" may run about 1 000 rows deep.
struct EvalBudget {
  static constexpr int kMaxDepth = 2000;
  int depth = 0;
};

class NameResolver {
 public:
  virtual ~NameResolver() = default;
  // The value of a name, or its error: formula_errors::unknown_name,
  // formula_errors::name_without_value, or the error of the name's own computation.
  // A resolver that evaluates further formulas passes `budget` on.
  virtual Result<decimal::Decimal> resolve(const NameRef& name, EvalBudget& budget) = 0;
};

class Formula {
 public:
  enum class Op : uint8_t { kAdd, kSub, kMul, kDiv, kLess, kGreater, kLessEq, kGreaterEq, kEqual, kNotEqual };
  enum class Function : uint8_t { kMin, kMax, kSumme, kAbs, kRunde, kWenn };
  enum class Kind : uint8_t { kNumber, kName, kNegate, kChain, kCompare, kCall };

  // One node of the tree. Children sit in links_[first, first + count); a chain
  // (sum or product) applies each link's op to the running value, left to right.
  struct Node {
    Kind kind;
    Function function = Function::kMin;  // kCall
    Op op = Op::kAdd;                    // kCompare
    uint32_t first = 0;                  // links_ index, or numbers_/names_ index
    uint32_t count = 0;
  };
  struct Link {
    uint32_t node;
    Op op;
  };
  struct Name {
    std::string written;
    std::string key;
  };

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Link>& links() const { return links_; }
  const std::vector<decimal::Decimal>& numbers() const { return numbers_; }
  const std::vector<Name>& names() const { return names_; }
  uint32_t root() const { return root_; }

 private:
  friend class FormulaParser;
  std::vector<Node> nodes_;
  std::vector<Link> links_;
  std::vector<decimal::Decimal> numbers_;
  std::vector<Name> names_;
  uint32_t root_ = 0;
};

// Parses a formula: the text is trimmed and one leading "=" removed. Errors (code
// "FormelFehler"): "Die Formel ist leer.", "Die Formel ist zu lang." (more than
// `max_length` characters), "Die Formel ist zu verschachtelt." (more than 200
// levels), the lexer's errors, "Es fehlt eine schliessende Klammer.", "Die Formel
// hört mitten drin auf.", "Nach dem Ende der Rechnung steht noch etwas.", "Hier war
// eine Zahl oder ein Name erwartet.", "Die Funktion „x" gibt es nicht.", and
// "wenn(…) braucht eine Bedingung und einen Wert.". Syntax is checked completely
// before anything is computed, so a broken formula fails the same way whatever
// its names hold.
Result<Formula> parse_formula(std::string_view text, size_t max_length = kMaxFormulaLength);

// Computes a parsed formula. Operands are computed left to right and the first
// error is returned; wenn computes only the branch it takes. Errors: "Geteilt
// durch null.", "Die Zahl ist zu groß." (a value beyond ±10^100), "Die Formel ist
// zu verschachtelt." (budget exhausted) and whatever the resolver returns.
Result<decimal::Decimal> evaluate(const Formula& formula, NameResolver& resolver, EvalBudget& budget);
Result<decimal::Decimal> evaluate(const Formula& formula, NameResolver& resolver);

}  // namespace velkor::commerce
