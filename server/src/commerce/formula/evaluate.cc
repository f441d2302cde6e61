/*
 * Evaluates a parsed Formula to a decimal over its flat arrays of nodes, links, numbers and names.
 * evaluate starts an Evaluator at the formula's root, and each node call recurses into its
 * children through the links, counting the depth in the shared EvalBudget. Names go to the
 * NameResolver together with that budget, so nested evaluations count against the same limit.
 * Every node result and every step of a chain is checked against the size limit, and errors pass
 * straight up to the caller.
 */
#include <algorithm>

#include "commerce/formula/formula.h"
#include "commerce/formula/formula_errors.h"

namespace velkor::commerce {
namespace {

using Op = Formula::Op;
using Kind = Formula::Kind;
using Function = Formula::Function;

// Values beyond ±10^100 are refused: rows that multiply rows could otherwise double
// the digits at every step and keep a server thread busy for hours.
bool too_large(const decimal::Decimal& x) {
  // The limit is on the raw scaled integer, so a raw of 10^(100 + kScale) means the value 10^100.
  static const decimal::BigInt limit = pow(decimal::BigInt(10), 100 + decimal::Decimal::kScale);
  static const decimal::BigInt negative_limit = -limit;
  return x.raw() > limit || x.raw() < negative_limit;
}

class Evaluator {
 public:
  Evaluator(const Formula& formula, NameResolver& resolver, EvalBudget& budget)
      : f_(formula), resolver_(resolver), budget_(budget) {}

  // The depth rises before computing and falls on every path, so after return the budget's depth
  // is back where it was and the same budget can be reused.
  Result<decimal::Decimal> node(uint32_t index) {
    if (++budget_.depth > EvalBudget::kMaxDepth) {
      --budget_.depth;
      return formula_errors::too_deep();
    }
    Result<decimal::Decimal> r = compute(f_.nodes()[index]);
    --budget_.depth;
    // Only successful results are checked; errors are passed on as they are.
    if (r && too_large(*r)) return formula_errors::number_too_large();
    return r;
  }

 private:
  Result<decimal::Decimal> compute(const Formula::Node& n) {
    switch (n.kind) {
      case Kind::kNumber:
        return f_.numbers()[n.first];
      case Kind::kName: {
        const Formula::Name& name = f_.names()[n.first];
        return resolver_.resolve(NameRef{name.written, name.key}, budget_);
      }
      case Kind::kNegate: {
        auto v = node(link(n, 0).node);
        if (!v) return v;
        return -*v;
      }
      case Kind::kChain:
        return chain(n);
      case Kind::kCompare:
        return compare(n);
      case Kind::kCall:
        return call(n);
    }
    // A kind not listed in the switch yields zero.
    return decimal::Decimal();
  }

  // A node's links lie next to each other from n.first on, n.count of them.
  const Formula::Link& link(const Formula::Node& n, uint32_t i) const { return f_.links()[n.first + i]; }

  // Operators apply strictly left to right in link order, e.g. links 2, +3, ×4 give (2+3)×4 = 20;
  // the first link's op is not used.
  Result<decimal::Decimal> chain(const Formula::Node& n) {
    auto acc = node(link(n, 0).node);
    for (uint32_t i = 1; acc && i < n.count; ++i) {
      auto v = node(link(n, i).node);
      if (!v) return v;
      switch (link(n, i).op) {
        case Op::kAdd:
          acc = *acc + *v;
          break;
        case Op::kSub:
          acc = *acc - *v;
          break;
        case Op::kMul:
          acc = decimal::multiply(*acc, *v);
          break;
        case Op::kDiv:
          // A zero divisor is refused before divide is called, so it never reaches the division.
          if (v->is_zero()) return formula_errors::division_by_zero();
          acc = decimal::divide(*acc, *v).value();
          break;
        default:
          break;
      }
      // The limit is checked after each step, so a long chain stops at the first oversized
      // intermediate value.
      if (acc && too_large(*acc)) return formula_errors::number_too_large();
    }
    return acc;
  }

  Result<decimal::Decimal> compare(const Formula::Node& n) {
    auto a = node(link(n, 0).node);
    if (!a) return a;
    auto b = node(link(n, 1).node);
    if (!b) return b;
    // The three-way comparison serves all six operators; any op not named falls to the default,
    // not-equal.
    const auto c = *a <=> *b;
    switch (n.op) {
      case Op::kLess:
        return decimal::Decimal::from_bool(c < 0);
      case Op::kGreater:
        return decimal::Decimal::from_bool(c > 0);
      case Op::kLessEq:
        return decimal::Decimal::from_bool(c <= 0);
      case Op::kGreaterEq:
        return decimal::Decimal::from_bool(c >= 0);
      case Op::kEqual:
        return decimal::Decimal::from_bool(c == 0);
      default:
        return decimal::Decimal::from_bool(c != 0);
    }
  }

  // In wenn any non-zero condition counts as true; with no third argument a false condition gives
  // zero.
  Result<decimal::Decimal> call(const Formula::Node& n) {
    if (n.function == Function::kWenn) {
      // Only the branch taken is computed, so wenn(menge=0; 0; umsatz/menge) guards.
      auto condition = node(link(n, 0).node);
      if (!condition) return condition;
      if (!condition->is_zero()) return node(link(n, 1).node);
      return n.count > 2 ? node(link(n, 2).node) : Result<decimal::Decimal>(decimal::Decimal());
    }
    std::vector<decimal::Decimal> args;
    args.reserve(n.count);
    for (uint32_t i = 0; i < n.count; ++i) {
      auto v = node(link(n, i).node);
      if (!v) return v;
      args.push_back(std::move(v).value());
    }
    switch (n.function) {
      case Function::kMin:
        // Min, max and abs with no arguments give zero rather than an error.
        return args.empty() ? decimal::Decimal() : *std::min_element(args.begin(), args.end());
      case Function::kMax:
        return args.empty() ? decimal::Decimal() : *std::max_element(args.begin(), args.end());
      case Function::kSumme: {
        decimal::Decimal total;
        for (const decimal::Decimal& a : args) total = total + a;
        return total;
      }
      case Function::kAbs:
        if (args.empty()) return decimal::Decimal();
        // Only the first argument is used; any further ones are computed but ignored.
        return args[0].sign() < 0 ? -args[0] : args[0];
      case Function::kRunde: {
        if (args.empty()) return decimal::Decimal();
        // The places are taken as a whole number (cut toward zero), then clamped to 0–9.
        int places = 0;
        if (args.size() > 1) {
          // Dividing the raw value by 10^kScale keeps the whole part, e.g. 2.7 gives 2, -1 gives 0
          // and 12 gives 9.
          const decimal::BigInt whole = args[1].raw() / decimal::pow10(decimal::Decimal::kScale);
          places = whole < 0 ? 0 : whole > 9 ? 9 : static_cast<int>(whole);
        }
        return decimal::round_to(args[0], places);
      }
      default:
        return decimal::Decimal();
    }
  }

  const Formula& f_;
  NameResolver& resolver_;
  EvalBudget& budget_;
};

}  // namespace

// Each call builds a fresh Evaluator that shares the caller's budget.
Result<decimal::Decimal> evaluate(const Formula& formula, NameResolver& resolver, EvalBudget& budget) {
  return Evaluator(formula, resolver, budget).node(formula.root());
}

// A fresh budget per call, for callers that do not nest evaluations.
Result<decimal::Decimal> evaluate(const Formula& formula, NameResolver& resolver) {
  EvalBudget budget;
  return evaluate(formula, resolver, budget);
}

}  // namespace velkor::commerce
