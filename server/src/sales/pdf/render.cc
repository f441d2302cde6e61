// Drawing the display list with Cairo and Pango. The measurer and the renderer set
// up fonts in one function with hinting switched off, so a line measured for the
// layout is exactly as wide when drawn, on the PDF surface and on the image surface.
#include "sales/pdf/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "sales/pdf/layout_parts.h"

namespace velkor::sales::pdf {
namespace {

constexpr double kHandle = 0.5523;  // Bézier handle factor of a quarter circle

struct Reader {
  const std::string* bytes;
  size_t at = 0;
};

cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A decoded PNG, or null when Cairo cannot read it. The caller destroys it.
cairo_surface_t* decode_png(const std::string& png) {
  Reader reader{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// Outlines that stay the same at every scale: no hinting, no rounding of advances.
void set_font_options(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

// One line of text in the fonts of the documents; the caller unrefs it.
PangoLayout* text_layout(PangoContext* context, std::string_view text, bool serif, bool bold, double size,
                         double letter_spacing) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, serif ? "Liberation Serif" : "Liberation Sans");
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (letter_spacing != 0) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_letter_spacing_new(static_cast<int>(std::lround(letter_spacing * PANGO_SCALE))));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

// The fonts and the shaped lines of one thread, kept for the thread's life: loading
// the fonts costs milliseconds, and a line shaped for measuring is drawn as it is.
struct LineCache {
  LineCache() : map(pango_cairo_font_map_new()), context(pango_font_map_create_context(map)) {
    set_font_options(context);
  }
  ~LineCache() {
    clear();
    g_object_unref(context);
    g_object_unref(map);
  }
  LineCache(const LineCache&) = delete;
  LineCache& operator=(const LineCache&) = delete;

  struct Line {
    PangoLayout* layout;
    double width;     // advance incl. the spacing after the last character
    double baseline;  // from the layout's top
  };

  // The shaped line; valid until the next call on this thread.
  const Line& line(std::string_view text, bool serif, bool bold, double size, double letter_spacing) {
    std::string key(text);
    key += '\0';
    key += std::to_string(size) + (serif ? "s" : "n") + (bold ? "b" : "r") + std::to_string(letter_spacing);
    if (const auto it = lines.find(key); it != lines.end()) return it->second;
    if (lines.size() >= 2000) clear();  // a few MB per thread at most
    PangoLayout* layout = text_layout(context, text, serif, bold, size, letter_spacing);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Pango spaces letters only between them; the contract counts the space after
    // the last one too, as the PDF character spacing does.
    const double width = static_cast<double>(logical.width) / PANGO_SCALE + (text.empty() ? 0 : letter_spacing);
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    return lines.emplace(std::move(key), Line{layout, width, baseline}).first->second;
  }

  void clear() {
    for (auto& [key, l] : lines) g_object_unref(l.layout);
    lines.clear();
  }

  PangoFontMap* map;
  PangoContext* context;
  std::unordered_map<std::string, Line> lines;
};

LineCache& line_cache() {
  thread_local LineCache cache;
  return cache;
}

// Measures on the calling thread's fonts; an object may be used from one thread only.
class FontMeasure final : public TextMeasure {
 public:
  double width(std::string_view text, bool serif, bool bold, double size, double letter_spacing) const override {
    return line_cache().line(text, serif, bold, size, letter_spacing).width;
  }
};

void rounded_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  const double k = r * kHandle;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x + r, y);
  cairo_line_to(cr, x + w - r, y);
  cairo_curve_to(cr, x + w - r + k, y, x + w, y + r - k, x + w, y + r);
  cairo_line_to(cr, x + w, y + h - r);
  cairo_curve_to(cr, x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
  cairo_line_to(cr, x + r, y + h);
  cairo_curve_to(cr, x + r - k, y + h, x, y + h - r + k, x, y + h - r);
  cairo_line_to(cr, x, y + r);
  cairo_curve_to(cr, x, y + r - k, x + r - k, y, x + r, y);
  cairo_close_path(cr);
}

void set_colour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

struct Painter {
  cairo_t* cr;

  // Lines are shaped without hinting, so a line shaped on the thread's own fonts
  // draws the same on any surface and scale.
  void operator()(const TextRun& run) const {
    if (run.text.empty()) return;
    const LineCache::Line& line = line_cache().line(run.text, run.serif, run.bold, run.size, run.letter_spacing);
    set_colour(cr, run.colour);
    cairo_move_to(cr, run.x, run.baseline - line.baseline);
    pango_cairo_show_layout(cr, line.layout);
  }
  void operator()(const LineItem& line) const {
    set_colour(cr, line.colour);
    cairo_set_line_width(cr, line.width);
    cairo_move_to(cr, line.x1, line.y1);
    cairo_line_to(cr, line.x2, line.y2);
    cairo_stroke(cr);
  }
  void operator()(const BoxItem& box) const {
    if (box.filled) {
      rounded_path(cr, box.x, box.y, box.w, box.h, box.radius);
      set_colour(cr, box.fill);
      cairo_fill(cr);
    }
    if (box.framed) {
      // The frame lies inside the box, so boxes side by side do not overlap.
      const double half = box.frame_width / 2;
      rounded_path(cr, box.x + half, box.y + half, box.w - box.frame_width, box.h - box.frame_width, box.radius - half);
      set_colour(cr, box.frame);
      cairo_set_line_width(cr, box.frame_width);
      cairo_stroke(cr);
    }
  }
  void operator()(const ImageItem& image) const {
    cairo_surface_t* surface = decode_png(image.png);
    if (!surface) return;  // the layout already chose the monogram for unreadable logos
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w > 0 && h > 0 && image.w > 0 && image.h > 0) {
      cairo_save(cr);
      cairo_translate(cr, image.x, image.y);
      cairo_scale(cr, image.w / w, image.h / h);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
  }
};

void draw_page(cairo_t* cr, const Page& page) {
  const Painter painter{cr};
  for (const Item& item : page.items) std::visit(painter, item);
}

Error render_error(std::string_view what, cairo_status_t status) {
  return make_error("pdf_render", std::string(what), cairo_status_to_string(status));
}

}  // namespace

namespace detail {
std::optional<std::pair<int, int>> png_size(const std::string& png) {
  cairo_surface_t* surface = decode_png(png);
  if (!surface) return std::nullopt;
  std::pair<int, int> size{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
  cairo_surface_destroy(surface);
  if (size.first <= 0 || size.second <= 0) return std::nullopt;
  return size;
}
}  // namespace detail

std::unique_ptr<TextMeasure> make_font_measure() { return std::make_unique<FontMeasure>(); }

Result<std::string> render_pdf(const DisplayList& list, const std::string& title) {
  if (list.pages.empty()) return make_error("pdf_render", "Das Dokument hat keine Seiten.");
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write_bytes, &pdf, list.width, list.height);
  cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_5);
  if (!title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_t* cr = cairo_create(surface);
  for (const Page& page : list.pages) {
    draw_page(cr, page);
    cairo_show_page(cr);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return render_error("Das PDF konnte nicht erzeugt werden.", status);
  return pdf;
}

Result<std::vector<std::string>> render_png(const DisplayList& list, double scale) {
  // Four pixels per point already give a sharp 2382 × 3368 page of 32 MB.
  if (!(scale > 0 && scale <= 4)) {
    return make_error("pdf_render", "Der Maßstab der Vorschau muss größer als 0 und höchstens 4 sein.",
                      std::to_string(scale));
  }
  const int w = static_cast<int>(std::ceil(list.width * scale - 1e-9));
  const int h = static_cast<int>(std::ceil(list.height * scale - 1e-9));
  std::vector<std::string> pngs;
  for (const Page& page : list.pages) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    draw_page(cr, page);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string png;
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, write_bytes, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return render_error("Die Vorschau konnte nicht erzeugt werden.", status);
    pngs.push_back(std::move(png));
  }
  return pngs;
}

}  // namespace velkor::sales::pdf
