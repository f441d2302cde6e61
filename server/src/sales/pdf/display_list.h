// A laid-out document: pages of positioned text runs, lines, boxes and images in PDF
// points with the origin at the top left of the page and y growing downwards. The
// layout writes it once; the renderers draw the same list to PDF and to PNG, so the
// preview and the PDF agree to the point. Plain values.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace velkor::sales::pdf {

struct Colour {
  double r = 0, g = 0, b = 0;  // 0–1 each
  double a = 1;                // opacity 0–1
};

struct TextRun {
  double x = 0;         // left end of the run
  double baseline = 0;  // y of the baseline
  std::string text;     // cleaned UTF-8, one line
  bool serif = false;
  bool bold = false;
  double size = 10.5;         // pt
  double letter_spacing = 0;  // pt added after every character
  Colour colour;
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 0.75;  // pt
  Colour colour;
};

// A rectangle with optional rounded corners (radius 0: square), filled and/or framed.
struct BoxItem {
  double x = 0, y = 0, w = 0, h = 0;
  double radius = 0;
  bool filled = false;
  Colour fill;
  bool framed = false;
  Colour frame;
  double frame_width = 0.75;
};

// A PNG image scaled into its box.
struct ImageItem {
  double x = 0, y = 0, w = 0, h = 0;
  std::string png;  // the PNG file's bytes
};

using Item = std::variant<TextRun, LineItem, BoxItem, ImageItem>;

struct Page {
  std::vector<Item> items;
};

struct DisplayList {
  double width = 595.28;  // A4 portrait in pt
  double height = 841.89;
  std::vector<Page> pages;
};

}  // namespace velkor::sales::pdf
