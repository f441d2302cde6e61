/*
 * Opens PDFs with poppler through open_pdf. That helper silences poppler's error output, refuses
 * files longer than poppler's int length, and unlocks documents whose user password is empty. Each
 * public function opens the document afresh, then takes attachments, page texts or grey renderings
 * from it.
 */
#include "books/receipts/pdf_content.h"

#include <poppler-document.h>
#include <poppler-embedded-file.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <memory>

namespace velkor::books::receipts {
namespace {

void quiet(const std::string&, void*) {}

Result<std::unique_ptr<poppler::document>> open_pdf(std::string_view pdf) {
  poppler::set_debug_error_function(quiet, nullptr);
  // load_from_raw_data takes the length as an int, so anything over INT32_MAX bytes is refused
  // first.
  if (pdf.size() > static_cast<size_t>(INT32_MAX)) return make_error("pdf_kaputt", "Die Datei ist zu groß.");
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!doc)
    return make_error("pdf_kaputt", "Die Datei ließ sich nicht als PDF öffnen: Aufbau nicht lesbar",
                      "poppler load failed");
  // Unlocking with empty passwords lets a document with an empty user password open; any other
  // locked document stops with "pdf_kaputt".
  if (doc->is_locked() && !doc->unlock("", ""))
    return make_error("pdf_kaputt", "Die Datei ließ sich nicht als PDF öffnen: Sie ist mit einem Kennwort geschützt",
                      "locked");
  return doc;
}

}  // namespace

Result<std::vector<EmbeddedFile>> pdf_embedded_files(std::string_view pdf) {
  auto doc = open_pdf(pdf);
  if (!doc) return doc.error();
  std::vector<EmbeddedFile> out;
  if (!(*doc)->has_embedded_files()) return out;
  for (poppler::embedded_file* f : (*doc)->embedded_files()) {
    // Invalid entries are skipped. Each file's bytes are copied into the result before the
    // document is freed.
    if (!f || !f->is_valid()) continue;
    const poppler::byte_array data = f->data();
    out.push_back(EmbeddedFile{f->name(), std::string(data.begin(), data.end()), ""});
  }
  return out;
}

Result<std::vector<std::string>> pdf_page_texts(std::string_view pdf, int max_pages) {
  auto doc = open_pdf(pdf);
  if (!doc) return doc.error();
  std::vector<std::string> out;
  // The loop stops at the document's own page count. A page that cannot be created still gets an
  // empty entry, so entry i stays page i+1.
  const int pages = std::min((*doc)->pages(), max_pages);
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page((*doc)->create_page(i));
    if (!page) {
      out.emplace_back();
      continue;
    }
    const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
    out.emplace_back(utf8.begin(), utf8.end());
  }
  return out;
}

Result<std::vector<GreyImage>> pdf_render_pages(std::string_view pdf, int max_pages, double dpi) {
  auto doc = open_pdf(pdf);
  if (!doc) return doc.error();
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  std::vector<GreyImage> out;
  const int pages = std::min((*doc)->pages(), max_pages);
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page((*doc)->create_page(i));
    if (!page) continue;
    poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid()) continue;
    GreyImage g;
    g.width = img.width();
    g.height = img.height();
    // Rendered rows may be padded past the width, so only width bytes of each row are copied.
    // Failed pages are skipped here, so an index need not match its page.
    g.pixels.reserve(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
      g.pixels.append(img.const_data() + static_cast<size_t>(y) * img.bytes_per_row(), g.width);
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace velkor::books::receipts
