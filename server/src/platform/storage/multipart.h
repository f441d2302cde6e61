// Just enough multipart/form-data for uploads: the parts of a body with their field
// names, file names, content types and bytes. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor::storage {

struct FormPart {
  std::string name;                     // the form field's name ("" for the file of the client library)
  std::optional<std::string> filename;  // present for file parts
  std::string content_type;             // "" when the part names none
  std::string_view body;                // points into the parsed body
};

// The boundary of a "multipart/form-data; boundary=…" content type; nullopt if none.
std::optional<std::string> form_boundary(std::string_view content_type);

// Splits `body`; the parts point into it. Errors "bad_multipart" (German message) for
// a missing boundary line, a part without its blank line or a missing closing line.
Result<std::vector<FormPart>> parse_form(std::string_view body, std::string_view boundary);

}  // namespace velkor::storage
