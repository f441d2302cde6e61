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
bool too_large(const Decimal& x) {
  static const BigInt limit = pow(BigInt(10), 100 + Decimal::kScale);
  static const BigInt negative_limit = -limit;
  return x.raw() > limit || x.raw() < negative_limit;
}

class Evaluator {
 public:
  Evaluator(const Formula& formula, NameResolver& resolver, EvalBudget& budget)
      : f_(formula), resolver_(resolver), budget_(budget) {}

  Result<Decimal> node(uint32_t index) {
    if (++budget_.depth > EvalBudget::kMaxDepth) {
      --budget_.depth;
      return formula_errors::too_deep();
    }
    Result<Decimal> r = compute(f_.nodes()[index]);
    --budget_.depth;
    if (r && too_large(*r)) return formula_errors::number_too_large();
    return r;
  }

 private:
  Result<Decimal> compute(const Formula::Node& n) {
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
    return Decimal();
  }

  const Formula::Link& link(const Formula::Node& n, uint32_t i) const { return f_.links()[n.first + i]; }

  Result<Decimal> chain(const Formula::Node& n) {
    auto acc = node(link(n, 0).node);
    for (uint32_t i = 1; acc && i < n.count; ++i) {
      auto v = node(link(n, i).node);
      if (!v) return v;
      switch (link(n, i).op) {
        case Op::kAdd: acc = *acc + *v; break;
        case Op::kSub: acc = *acc - *v; break;
        case Op::kMul: acc = multiply(*acc, *v); break;
        case Op::kDiv:
          if (v->is_zero()) return formula_errors::division_by_zero();
          acc = divide(*acc, *v).value();
          break;
        default: break;
      }
      if (acc && too_large(*acc)) return formula_errors::number_too_large();
    }
    return acc;
  }

  Result<Decimal> compare(const Formula::Node& n) {
    auto a = node(link(n, 0).node);
    if (!a) return a;
    auto b = node(link(n, 1).node);
    if (!b) return b;
    const auto c = *a <=> *b;
    switch (n.op) {
      case Op::kLess: return Decimal::from_bool(c < 0);
      case Op::kGreater: return Decimal::from_bool(c > 0);
      case Op::kLessEq: return Decimal::from_bool(c <= 0);
      case Op::kGreaterEq: return Decimal::from_bool(c >= 0);
      case Op::kEqual: return Decimal::from_bool(c == 0);
      default: return Decimal::from_bool(c != 0);
    }
  }

  Result<Decimal> call(const Formula::Node& n) {
    if (n.function == Function::kWenn) {
      // Only the branch taken is computed, so wenn(menge=0; 0; umsatz/menge) guards.
      auto condition = node(link(n, 0).node);
      if (!condition) return condition;
      if (!condition->is_zero()) return node(link(n, 1).node);
      return n.count > 2 ? node(link(n, 2).node) : Result<Decimal>(Decimal());
    }
    std::vector<Decimal> args;
    args.reserve(n.count);
    for (uint32_t i = 0; i < n.count; ++i) {
      auto v = node(link(n, i).node);
      if (!v) return v;
      args.push_back(std::move(v).value());
    }
    switch (n.function) {
      case Function::kMin:
        return args.empty() ? Decimal() : *std::min_element(args.begin(), args.end());
      case Function::kMax:
        return args.empty() ? Decimal() : *std::max_element(args.begin(), args.end());
      case Function::kSumme: {
        Decimal total;
        for (const Decimal& a : args) total = total + a;
        return total;
      }
      case Function::kAbs:
        if (args.empty()) return Decimal();
        return args[0].sign() < 0 ? -args[0] : args[0];
      case Function::kRunde: {
        if (args.empty()) return Decimal();
        // The places are taken as a whole number (cut toward zero), then clamped to 0–9.
        int places = 0;
        if (args.size() > 1) {
          const BigInt whole = args[1].raw() / pow10(Decimal::kScale);
          places = whole < 0 ? 0 : whole > 9 ? 9 : static_cast<int>(whole);
        }
        return round_to(args[0], places);
      }
      default:
        return Decimal();
    }
  }

  const Formula& f_;
  NameResolver& resolver_;
  EvalBudget& budget_;
};

}  // namespace

Result<Decimal> evaluate(const Formula& formula, NameResolver& resolver, EvalBudget& budget) {
  return Evaluator(formula, resolver, budget).node(formula.root());
}

Result<Decimal> evaluate(const Formula& formula, NameResolver& resolver) {
  EvalBudget budget;
  return evaluate(formula, resolver, budget);
}

}  // namespace velkor::commerce
