# Writes OUT, a C++ file holding the module table IN (common/cases/modules.json) as
# text, so that the server needs no source tree at run time.
file(READ "${IN}" text)
file(WRITE "${OUT}" "// Made from common/cases/modules.json by embed_modules.cmake; do not edit.\n"
  "#include \"platform/kit/modules.h\"\n\n"
  "namespace velkor::kit {\n\n"
  "const std::string_view kModulesJson = R\"velkor_json(${text})velkor_json\";\n\n"
  "}  // namespace velkor::kit\n")
