/*
 * Reads text from images and rendered PDF pages with one tesseract engine per process. Both entry
 * points hand a leptonica Pix to recognise. recognise reads it with the German data and, only when
 * that pass is poor, uses the orientation data to turn the image and reads again. load swaps "deu"
 * and "osd" data in that engine and records the current one in loaded_, so all calls share that
 * mutable state.
 */
#include "books/receipts/ocr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cctype>
#include <chrono>
#include <memory>

#include "books/receipts/pdf_content.h"

namespace velkor::books::receipts {
namespace {

struct PixFree {
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// The one tesseract instance of this process, kept initialised with the German data
// between jobs; `loaded_` names what it holds.
tesseract::TessBaseAPI& engine() {
  static tesseract::TessBaseAPI api;
  return api;
}
std::string loaded_;

// Re-initialising is costly, so asking for the language already loaded returns at once. After a
// failed Init, loaded_ stays empty and the next call tries again.
bool load(const char* language) {
  if (loaded_ == language) return true;
  auto& api = engine();
  api.End();
  loaded_.clear();
  if (api.Init(nullptr, language) != 0) return false;
  loaded_ = language;
  return true;
}

// Quarter turns that bring the text upright, from the orientation data.
int upright_quarters(Pix* pix) {
  // Loading "osd" replaces the German data, so the next read_text reloads "deu". A failed load, or
  // orientation confidence below 1.5, means no turn.
  if (!load("osd")) return 0;
  auto& api = engine();
  api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
  api.SetImage(pix);
  int degrees = 0;
  float orientation_conf = 0, script_conf = 0;
  const char* script = nullptr;
  const bool found = api.DetectOrientationScript(&degrees, &orientation_conf, &script, &script_conf);
  if (!found || orientation_conf < 1.5f) return 0;
  // Reported 90 degrees gives (360-90)%360/90 = 3 quarter turns for pixRotateOrth; 0 degrees gives
  // 0.
  return ((360 - degrees) % 360) / 90;
}

struct Pass {
  std::string text;
  int confidence = 0;
  size_t letters = 0;
};

Result<Pass> read_text(Pix* pix) {
  if (!load("deu"))
    return make_error("ocr_fehlt",
                      "Die Texterkennung ist auf diesem Server nicht eingerichtet (deutsche Sprachdaten fehlen).",
                      "tesseract init deu");
  auto& api = engine();
  api.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
  api.SetImage(pix);
  // A header resolution below 70 dpi, including none at all, is replaced by an assumed 300 dpi.
  if (pixGetXRes(pix) < 70) api.SetSourceResolution(300);
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  Pass p;
  p.text = text ? text.get() : "";
  p.confidence = api.MeanTextConf();
  for (unsigned char c : p.text)
    if (std::isalnum(c)) ++p.letters;
  return p;
}

// Upright text reads well at once; only a poor first pass pays for orientation
// detection (a sideways photo), and the better of the two passes wins.
Result<std::string> recognise(Pix* pix) {
  auto first = read_text(pix);
  if (!first) return first.error();
  // The first pass is accepted as it stands when mean confidence is at least 60 and it found at
  // least 20 ASCII letters or digits.
  if (first->confidence >= 60 && first->letters >= 20) return first->text;
  const int quarters = upright_quarters(pix);
  if (quarters == 0) return first->text;
  PixPtr turned(pixRotateOrth(pix, quarters));
  if (!turned) return first->text;
  auto second = read_text(turned.get());
  if (!second) return second.error();
  // The turned pass wins only with strictly higher mean confidence; on a tie the first text stays.
  return second->confidence > first->confidence ? second->text : first->text;
}

long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

Result<OcrText> ocr_image(std::string_view bytes) {
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (pixReadHeaderMem(data, bytes.size(), &format, &w, &h, &bps, &spp, &cmap) != 0 || w <= 0 || h <= 0)
    return make_error("bild_unlesbar", "Das Bild ließ sich nicht öffnen.", "leptonica header");
  // The size comes from the header, so an oversized image is refused before its pixels are
  // allocated. For example, 8000 × 6000 = 48 million exceeds 40 million.
  if (static_cast<long>(w) * h > kMaxImagePixels)
    return make_error("bild_zu_gross",
                      "Das Bild hat " + std::to_string(w) + " × " + std::to_string(h) +
                          " Bildpunkte — zu groß zum Lesen. Bitte ein kleineres Foto verwenden.",
                      "pixels");
  PixPtr pix(pixReadMem(data, bytes.size()));
  if (!pix) return make_error("bild_unlesbar", "Das Bild ließ sich nicht öffnen.", "leptonica decode");
  const auto start = std::chrono::steady_clock::now();
  auto text = recognise(pix.get());
  if (!text) return text.error();
  return OcrText{*text, 1, elapsed_ms(start)};
}

Result<OcrText> ocr_pdf_pages(std::string_view pdf, int max_pages) {
  auto pages = pdf_render_pages(pdf, max_pages, 300);
  if (!pages) return pages.error();
  OcrText out;
  const auto start = std::chrono::steady_clock::now();
  for (auto& page : *pages) {
    // Pages above the pixel limit are skipped without an error and are not counted in pages.
    if (static_cast<long>(page.width) * page.height > kMaxImagePixels) continue;
    PixPtr pix(pixCreate(page.width, page.height, 8));
    if (!pix) continue;
    // Marking the Pix with the rendering resolution keeps read_text from assuming its own.
    pixSetResolution(pix.get(), 300, 300);
    l_uint32* line = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < page.height; ++y, line += wpl)
      for (int x = 0; x < page.width; ++x)
        SET_DATA_BYTE(line, x, static_cast<unsigned char>(page.pixels[static_cast<size_t>(y) * page.width + x]));
    auto text = recognise(pix.get());
    if (!text) return text.error();
    // Pages are joined with a form feed on a line of its own.
    if (!out.text.empty()) out.text += "\n\f\n";
    out.text += *text;
    ++out.pages;
  }
  out.milliseconds = elapsed_ms(start);
  return out;
}

}  // namespace velkor::books::receipts
