# Writes OUT, a C++ file holding the JSON file IN as text in velkor::ai::NAME, so that
# the server needs no source tree at run time.
file(READ "${IN}" text)
file(WRITE "${OUT}" "// Made from ${IN} by embed_json.cmake; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace velkor::ai {\n\n"
  "extern const std::string_view ${NAME};\n"
  "const std::string_view ${NAME} = R\"velkor_json(${text})velkor_json\";\n\n"
  "}  // namespace velkor::ai\n")
