/*
 * Serves the formula calculator from a JSON request and from the command line. evaluate_request
 * checks "ziel" first, then fills a RowSheet from "zeilen" and NamedValues from "werte". It asks
 * one RowEvaluation for the target and turns the result into {"wert"} or {"fehler"}.
 * formel_auswerten wraps that call and turns any std::exception into a German failure.
 * formel_command reads NAME=WERT words and evaluates one formula against them alone, with an empty
 * sheet.
 */
#include "commerce/formula_function.h"

#include <exception>
#include <optional>

#include "commerce/formula/formula.h"
#include "commerce/formula/named_rows.h"
#include "common/decimal/decimal_text.h"
#include "common/decimal/factor.h"
#include "common/json_fields.h"

namespace velkor::commerce {
namespace {

constexpr int kAnswerDecimals = 11;

// Puts the German opening „ and the closing “ around the text.
std::string in_quotes(std::string_view s) { return "„" + std::string(s) + "“"; }

nlohmann::json failure(const std::string& message) { return {{"fehler", message}}; }

// A caller value: a German number text, a JSON number or null.
std::optional<std::optional<decimal::Decimal>> read_value(const nlohmann::json& v) {
  // An engaged outer optional with an empty inner one means a known name without a value. An empty
  // outer optional means the input is not a number at all.
  if (v.is_null()) return std::optional<decimal::Decimal>();
  // A text that parse_decimal rejects, such as "", becomes a name without a value rather than a
  // request error.
  if (v.is_string()) return decimal::parse_decimal(v.get_ref<const std::string&>());
  if (v.is_number()) {
    // 2.5 becomes 2,5. A double that factor_from_double rejects falls through and is reported as
    // not a number.
    auto factor = decimal::factor_from_double(v.get<double>());
    if (factor) return std::optional<decimal::Decimal>(decimal::to_decimal(*factor));
  }
  // Booleans, arrays and objects end up here.
  return std::nullopt;
}

nlohmann::json answer(const Result<decimal::Decimal>& value) {
  if (!value) return failure(value.error().message);
  return {{"wert", decimal::format_decimal(*value, kAnswerDecimals)}};
}

nlohmann::json evaluate_request(const nlohmann::json& request) {
  if (!request.is_object()) return failure("Die Anfrage ist kein JSON-Objekt.");
  auto target = require_text(request, "ziel");
  if (!target) return failure(target.error().message);

  RowSheet sheet;
  if (auto it = request.find("zeilen"); it != request.end() && !it->is_null()) {
    if (!it->is_object()) return failure("Feld " + in_quotes("zeilen") + " ist kein Objekt.");
    // With nlohmann::json's default object type, keys come in sorted order. Of two keys that fold
    // alike, such as "A" and "a", the one that sorts first becomes the row.
    for (const auto& [name, formula] : it->items()) {
      if (!formula.is_string())
        return failure("Feld " + in_quotes("zeilen") + ": Die Formel für " + in_quotes(name) + " ist kein Text.");
      // A formula that fails to parse is not reported here. It stays in its row and is raised only
      // if the target needs that row.
      sheet.add_formula(name, formula.get_ref<const std::string&>());
    }
  }
  NamedValues values;
  if (auto it = request.find("werte"); it != request.end() && !it->is_null()) {
    if (!it->is_object()) return failure("Feld " + in_quotes("werte") + " ist kein Objekt.");
    for (const auto& [name, v] : it->items()) {
      auto value = read_value(v);
      if (!value)
        return failure("Feld " + in_quotes("werte") + ": Der Wert für " + in_quotes(name) + " ist keine Zahl.");
      values.emplace_back(name, std::move(*value));
    }
  }
  RowEvaluation evaluation(sheet, values);
  return answer(evaluation.value_of(*target));
}

}  // namespace

nlohmann::json formel_auswerten(const nlohmann::json& request) {
  try {
    return evaluate_request(request);
  } catch (const std::exception&) {  // out of memory and the like: still an answer
    return failure("Die Formel ließ sich nicht auswerten.");
  }
}

int formel_command(const std::vector<std::string>& args, std::ostream& out) {
  static constexpr const char* kUsage = "Aufruf: velkor-server formel 'FORMEL' [NAME=WERT …]\n";
  if (args.empty()) {
    out << kUsage;
    return 2;
  }
  NamedValues values;
  for (size_t i = 1; i < args.size(); ++i) {
    // The last "=" splits the word, so "x=" gives the name "x" with empty value text. A word that
    // starts with "=" has an empty name and counts as bad usage.
    const size_t eq = args[i].rfind('=');
    if (eq == std::string::npos || eq == 0) {
      out << kUsage;
      return 2;
    }
    // Value text that does not parse is stored as no value, which becomes an error only if the
    // formula uses that name.
    values.emplace_back(args[i].substr(0, eq), decimal::parse_decimal(args[i].substr(eq + 1)));
  }
  try {
    auto formula = parse_formula(args[0]);
    if (!formula) {
      out << formula.error().message << "\n";
      return 1;
    }
    // With no rows, names resolve from the command-line values alone.
    RowSheet no_rows;
    RowEvaluation evaluation(no_rows, values);
    auto value = evaluation.evaluate_formula(*formula);
    out << (value ? decimal::format_decimal(*value, kAnswerDecimals) : value.error().message) << "\n";
    return value ? 0 : 1;
  } catch (const std::exception&) {
    out << "Die Formel ließ sich nicht auswerten.\n";
    return 1;
  }
}

}  // namespace velkor::commerce
