// Recursive descent over the token list:
//   comparison = sum [ ("<" | ">" | "<=" | ">=" | "=" | "<>") sum ]
//   sum        = product { ("+" | "-") product }
//   product    = unary { ("*" | "/") unary }
//   unary      = "-" unary | "+" unary | primary
//   primary    = number | "(" comparison ")" | name | name "(" [ comparison { ";" comparison } ] ")"
#include <algorithm>
#include <optional>

#include "commerce/formula/formula.h"
#include "commerce/formula/formula_errors.h"
#include "commerce/formula/lexer.h"
#include "commerce/formula/names.h"
#include "common/decimal/white_space.h"

namespace velkor::commerce {

// Consumes the token list once, front to back, and builds a flat Formula. Leaves refer to numbers_
// or names_ by index. Inner nodes refer to a contiguous run of links_ through first and count.
// After the first failure every parse function returns 0, and callers check error_ before they go
// on.
class FormulaParser {
 public:
  explicit FormulaParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Result<Formula> run() {
    // Unreachable from parse_formula, which already rejects blank text; kept for direct use of the
    // parser.
    if (tokens_.empty()) return formula_errors::empty_formula();
    const uint32_t root = comparison();
    // The whole input must be consumed: in "1 2" the "2" is left over, which gives the
    // trailing_tokens error.
    if (!error_ && pos_ < tokens_.size()) fail(formula_errors::trailing_tokens());
    if (error_) return *error_;
    out_.root_ = root;
    return std::move(out_);
  }

 private:
  using Op = Formula::Op;
  using Kind = Formula::Kind;

  // Entering one level of nesting; false (with the error set) past the limit.
  bool enter() {
    // The outermost comparison raises depth_ to 1 while being level 0, hence the +1. Each
    // parenthesis, function argument and unary sign adds one level.
    if (++depth_ <= kMaxFormulaNesting + 1) return true;  // the formula itself is level 0
    fail(formula_errors::too_deep());
    return false;
  }

  uint32_t comparison() {
    if (!enter()) return 0;
    uint32_t left = sum();
    if (!error_ && peek_operator()) {
      static const std::pair<std::string_view, Op> kComparisons[] = {{"<", Op::kLess},    {">", Op::kGreater},
                                                                     {"<=", Op::kLessEq}, {">=", Op::kGreaterEq},
                                                                     {"=", Op::kEqual},   {"<>", Op::kNotEqual}};
      // Operators are matched by their exact text, so the order of the table does not matter. An
      // operator that is not in the table leaves pos_ in place, and run then reports it as
      // trailing.
      for (const auto& [text, op] : kComparisons) {
        if (tokens_[pos_].text != text) continue;
        ++pos_;
        const uint32_t right = sum();
        // A comparison node always has exactly two links, and both carry the comparison operator.
        left = add_node(Formula::Node{Kind::kCompare, {}, op, 0, 0}, {{left, op}, {right, op}});
        break;
      }
    }
    --depth_;
    return left;
  }

  uint32_t sum() { return chain('+', '-', Op::kAdd, Op::kSub, &FormulaParser::product); }
  uint32_t product() { return chain('*', '/', Op::kMul, Op::kDiv, &FormulaParser::unary); }

  // Left-associative run of one precedence level, kept flat so that "1+1+…+1"
  // costs no recursion when it is computed.
  uint32_t chain(char first_op, char second_op, Op first, Op second, uint32_t (FormulaParser::*operand)()) {
    const uint32_t head = (this->*operand)();
    // The head's link carries the level's first operator as a placeholder. "8 - 3 + 1" becomes the
    // links {8,+}, {3,-}, {1,+}.
    std::vector<Formula::Link> links{{head, first}};
    while (!error_ && peek_operator() && tokens_[pos_].text.size() == 1 &&
           (tokens_[pos_].text[0] == first_op || tokens_[pos_].text[0] == second_op)) {
      const Op op = tokens_[pos_++].text[0] == first_op ? first : second;
      links.push_back({(this->*operand)(), op});
    }
    // A lone operand is returned as it is, without a chain node around it.
    if (error_ || links.size() == 1) return head;
    return add_node(Formula::Node{Kind::kChain, {}, Op::kAdd, 0, 0}, links);
  }

  uint32_t unary() {
    if (peek_operator() && (tokens_[pos_].text == "-" || tokens_[pos_].text == "+")) {
      const bool negate = tokens_[pos_++].text == "-";
      if (!enter()) return 0;
      const uint32_t operand = unary();
      --depth_;
      // A unary plus adds no node; "--5" nests two negations.
      if (error_ || !negate) return operand;
      return add_node(Formula::Node{Kind::kNegate, {}, Op::kAdd, 0, 0}, {{operand, Op::kAdd}});
    }
    return primary();
  }

  uint32_t primary() {
    // Running out of tokens where an operand is needed, as in "1 +".
    if (pos_ >= tokens_.size()) return fail(formula_errors::ends_early());
    Token& token = tokens_[pos_];
    switch (token.kind) {
      case TokenKind::kNumber: {
        ++pos_;
        // The parsed number is moved out of the token, and the leaf stores its index in numbers_.
        out_.numbers_.push_back(std::move(token.number));
        return add_leaf(Kind::kNumber, out_.numbers_.size() - 1);
      }
      case TokenKind::kOpen: {
        ++pos_;
        const uint32_t inner = comparison();
        return expect_close() ? inner : 0;
      }
      case TokenKind::kName: {
        ++pos_;
        // A name directly followed by "(" is always taken as a function call.
        if (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kOpen) return call(token.text);
        // Both the written text and the folded key are kept, so lookups use the key and error
        // messages use the text.
        out_.names_.push_back(Formula::Name{token.text, fold_name(token.text)});
        return add_leaf(Kind::kName, out_.names_.size() - 1);
      }
      default:
        return fail(formula_errors::operand_expected());
    }
  }

  uint32_t call(const std::string& name) {
    ++pos_;  // "("; each argument is a comparison and counts as one level
    std::vector<Formula::Link> args;
    // "()" gives a call with no arguments.
    if (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kClose) {
      ++pos_;
    } else {
      for (;;) {
        args.push_back({comparison(), Op::kAdd});
        if (error_) return 0;
        if (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kSemicolon) {
          ++pos_;
          continue;
        }
        if (!expect_close()) return 0;
        break;
      }
    }
    static const std::pair<std::string_view, Formula::Function> kFunctions[] = {
        {"min", Formula::Function::kMin}, {"max", Formula::Function::kMax},     {"summe", Formula::Function::kSumme},
        {"abs", Formula::Function::kAbs}, {"runde", Formula::Function::kRunde}, {"wenn", Formula::Function::kWenn}};
    // Function names are folded too, so "RUNDE" and "Runde" both find runde.
    const std::string key = fold_name(name);
    for (const auto& [known, function] : kFunctions) {
      if (key != known) continue;
      // Only wenn has its argument count checked here.
      if (function == Formula::Function::kWenn && args.size() < 2) return fail(formula_errors::wenn_needs_arguments());
      return add_node(Formula::Node{Kind::kCall, function, Op::kAdd, 0, 0}, args);
    }
    // An unknown function is reported only after its arguments have parsed, so an error inside the
    // arguments takes precedence.
    return fail(formula_errors::unknown_function(name));
  }

  bool expect_close() {
    if (error_) return false;
    if (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kClose) {
      ++pos_;
      return true;
    }
    fail(formula_errors::missing_parenthesis());
    return false;
  }

  bool peek_operator() const { return pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kOperator; }

  uint32_t fail(Error e) {
    // Only the first error is kept; later ones are produced by the unwinding and are dropped.
    if (!error_) error_ = std::move(e);
    return 0;
  }

  uint32_t add_leaf(Kind kind, size_t index) {
    out_.nodes_.push_back(Formula::Node{kind, {}, Formula::Op::kAdd, static_cast<uint32_t>(index), 0});
    return static_cast<uint32_t>(out_.nodes_.size() - 1);
  }

  uint32_t add_node(Formula::Node node, const std::vector<Formula::Link>& children) {
    // first is the size of links_ before the insertion, so the children occupy links_[first, first
    // + count).
    node.first = static_cast<uint32_t>(out_.links_.size());
    node.count = static_cast<uint32_t>(children.size());
    out_.links_.insert(out_.links_.end(), children.begin(), children.end());
    out_.nodes_.push_back(node);
    return static_cast<uint32_t>(out_.nodes_.size() - 1);
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::optional<Error> error_;
  Formula out_;
};

Result<Formula> parse_formula(std::string_view text, size_t max_length) {
  std::string_view body = decimal::trim_white_space(text);
  // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "Büro" is 5 bytes but 4
  // characters. The limit applies before any leading "=" is removed.
  const size_t characters = static_cast<size_t>(
      std::count_if(body.begin(), body.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > max_length) return formula_errors::too_long();
  // One leading "=" is accepted, as in "=runde(2,5;0)".
  if (body.starts_with('=')) body.remove_prefix(1);
  // An "=" standing alone, or one followed only by spaces, counts as an empty formula.
  if (decimal::trim_white_space(body).empty()) return formula_errors::empty_formula();
  auto tokens = tokenize(body);
  if (!tokens) return tokens.error();
  return FormulaParser(std::move(tokens).value()).run();
}

}  // namespace velkor::commerce
