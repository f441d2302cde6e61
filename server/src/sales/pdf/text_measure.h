// Measuring text for the layout. The layout only asks for widths; the renderer's
// measurer answers them from the same fonts it draws with, so lines break where the
// drawn text ends. Implementations must be safe to call from one thread at a time.
#pragma once

#include <string_view>

namespace velkor::sales::pdf {

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Advance width in pt of one line of cleaned text, including `letter_spacing` after
  // every character.
  virtual double width(std::string_view text, bool serif, bool bold, double size, double letter_spacing = 0) const = 0;
};

}  // namespace velkor::sales::pdf
