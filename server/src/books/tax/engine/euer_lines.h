// The lines of the Anlage EÜR as a dated table: the number a chart account names in
// `euer_line` and the form's wording of that line. Pure; thread-safe.
#pragma once

#include <string>

namespace velkor::books::tax {

// The wording of `line` on the form of `year` (the newest form not after it), or ""
// when that form has no such line.
std::string euer_line_label(int year, const std::string& line);

// "Anlage EÜR 2024": the form the table holds for `year`.
std::string euer_form_name(int year);

}  // namespace velkor::books::tax
