# Writes OUT, a C++ file holding IN (server/src/ai/preise.json) as text.
file(READ "${IN}" text)
file(WRITE "${OUT}" "// Made from server/src/ai/preise.json by embed_prices.cmake; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace velkor::ai {\n\n"
  "extern const std::string_view kPricesJson;\n"
  "const std::string_view kPricesJson = R\"velkor_json(${text})velkor_json\";\n\n"
  "}  // namespace velkor::ai\n")
