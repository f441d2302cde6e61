#include "books/receipts/ocr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <chrono>
#include <memory>

#include "books/receipts/pdf_content.h"

namespace velkor::books::receipts {
namespace {

struct PixFree {
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// The one tesseract instance of this process.
tesseract::TessBaseAPI& engine() {
  static tesseract::TessBaseAPI api;
  return api;
}

// Quarter turns that bring the text upright, from the orientation script data.
int upright_quarters(Pix* pix) {
  auto& api = engine();
  if (api.Init(nullptr, "osd") != 0) return 0;
  api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
  api.SetImage(pix);
  int degrees = 0;
  float orientation_conf = 0, script_conf = 0;
  const char* script = nullptr;
  const bool found = api.DetectOrientationScript(&degrees, &orientation_conf, &script, &script_conf);
  api.End();
  if (!found || orientation_conf < 1.5f) return 0;
  return ((360 - degrees) % 360) / 90;
}

Result<std::string> recognise(Pix* pix) {
  auto& api = engine();
  PixPtr turned;
  if (const int quarters = upright_quarters(pix); quarters != 0) {
    turned.reset(pixRotateOrth(pix, quarters));
    if (turned) pix = turned.get();
  }
  if (api.Init(nullptr, "deu") != 0)
    return make_error("ocr_fehlt",
                      "Die Texterkennung ist auf diesem Server nicht eingerichtet (deutsche Sprachdaten fehlen).",
                      "tesseract init deu");
  api.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
  api.SetImage(pix);
  if (pixGetXRes(pix) < 70) api.SetSourceResolution(300);
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  api.End();
  return std::string(text ? text.get() : "");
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
    if (static_cast<long>(page.width) * page.height > kMaxImagePixels) continue;
    PixPtr pix(pixCreate(page.width, page.height, 8));
    if (!pix) continue;
    pixSetResolution(pix.get(), 300, 300);
    l_uint32* line = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < page.height; ++y, line += wpl)
      for (int x = 0; x < page.width; ++x)
        SET_DATA_BYTE(line, x, static_cast<unsigned char>(page.pixels[static_cast<size_t>(y) * page.width + x]));
    auto text = recognise(pix.get());
    if (!text) return text.error();
    if (!out.text.empty()) out.text += "\n\f\n";
    out.text += *text;
    ++out.pages;
  }
  out.milliseconds = elapsed_ms(start);
  return out;
}

}  // namespace velkor::books::receipts
