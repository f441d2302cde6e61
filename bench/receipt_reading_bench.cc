// Receipt reading against the command-line tools, one run each:
//   e-invoice PDFs: 1,000 hybrid PDFs (the example invoices as factur-x.xml) through the
//   reader — in-process and through the reading child as the server runs it — beside
//   pdfdetach + xmllint on the same files;
//   OCR: ms per page of the reader beside the tesseract command on the same images.
//   receipt_reading_bench CORPUS_DIR VELKOR_SERVER [N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "books/receipts/einvoice_reader.h"
#include "books/receipts/ocr.h"
#include "books/receipts/pdf_content.h"
#include "books/receipts/reader_process.h"
#include "common/encoding.h"
#include "server/tests/receipt_pdfs.h"

namespace fs = std::filesystem;
using namespace velkor::books::receipts;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: receipt_reading_bench CORPUS_DIR VELKOR_SERVER [N]\n";
    return 2;
  }
  // N defaults to 1000 PDFs.
  const int n = argc > 3 ? std::atoi(argv[3]) : 1000;
  std::vector<std::string> xmls;
  // XML files whose path contains "uncefact" or "/examples/" form the corpus.
  for (const auto& e : fs::recursive_directory_iterator(argv[1])) {
    const std::string s = e.path().string();
    if (e.path().extension() == ".xml" && s.find("uncefact") != std::string::npos) xmls.push_back(slurp(e.path()));
    if (e.path().extension() == ".xml" && s.find("/examples/") != std::string::npos) xmls.push_back(slurp(e.path()));
  }
  // Without any XML there is nothing to embed, so the run ends with exit code 2.
  if (xmls.empty()) return 2;
  const fs::path dir = fs::temp_directory_path() / "velkor-receipt-bench";
  // Earlier contents are cleared so that old PDFs and images do not mix with this run's.
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  for (int i = 0; i < n; ++i) {
    velkor::testing::PdfSpec spec;
    spec.page_text = "Rechnung " + std::to_string(i);
    // PDF i carries XML i mod the corpus size, so with 40 XMLs PDF 41 carries XML 1.
    spec.attachments = {{"factur-x.xml", xmls[static_cast<size_t>(i) % xmls.size()], true}};
    std::ofstream(dir / ("r" + std::to_string(i) + ".pdf"), std::ios::binary) << velkor::testing::build_pdf(spec);
  }

  int ok = 0;
  auto t = Clock::now();
  // Reading each file is part of the timed loop, just as it is in the other two measurements.
  for (int i = 0; i < n; ++i) {
    auto files = pdf_embedded_files(slurp(dir / ("r" + std::to_string(i) + ".pdf")));
    if (files && read_embedded_einvoice(*files, {})) ++ok;
  }
  const double inproc = ms_since(t);
  std::printf("reader in-process:     %d PDFs in %.0f ms (%.2f ms each), %d read\n", n, inproc, inproc / n, ok);

  // The child is started from the server binary given as the second argument. Each PDF goes to it
  // with the "anhaenge" task, and the returned name and base64 data pairs are decoded back into
  // EmbeddedFile values. The same reader then runs on them, so the timing adds the transfer and
  // decoding.
  ReaderProcess child(argv[2]);
  ok = 0;
  t = Clock::now();
  for (int i = 0; i < n; ++i) {
    auto answer = child.run(velkor::Json{{"aufgabe", "anhaenge"}}, slurp(dir / ("r" + std::to_string(i) + ".pdf")));
    if (!answer) continue;
    std::vector<EmbeddedFile> files;
    for (const auto& a : (*answer)["anhaenge"])
      files.push_back({a.value("name", ""), velkor::base64_decode(a.value("daten", "")).value_or(""), ""});
    if (read_embedded_einvoice(files, {})) ++ok;
  }
  const double viachild = ms_since(t);
  std::printf("reader, child process: %d PDFs in %.0f ms (%.2f ms each), %d read\n", n, viachild, viachild / n, ok);

  // Every PDF is detached into the same out directory. xmllint then pulls GrandTotalAmount from
  // factur-x.xml there, and the timing includes bash and one process start per tool per file.
  const fs::path script = dir / "tools.sh";
  std::ofstream(script) << "for i in $(seq 0 " << n - 1 << "); do pdfdetach -saveall -o " << (dir / "out").string()
                        << " " << dir.string()
                        << "/r$i.pdf && xmllint --xpath \"string(//*[local-name()='GrandTotalAmount'])\" "
                        << (dir / "out").string() << "/factur-x.xml >/dev/null; done\n";
  t = Clock::now();
  const int rc = std::system(("bash " + script.string() + " 2>/dev/null").c_str());
  const double tools = ms_since(t);
  std::printf("pdfdetach + xmllint:   %d PDFs in %.0f ms (%.2f ms each), exit %d\n", n, tools, tools / n, rc);

  // OCR: the same rendered receipts through the reader and the tesseract command.
  const char* text =
      "Baeckerei Sonnenkorn\nDatum: 02.03.2026\n2 x Laugenbrezel 2,40\nKaffee 3,10\nSUMME EUR 5,50\nMwSt 7% 0,36";
  const int pages = 5;
  for (int i = 0; i < pages; ++i) {
    // ImageMagick renders the receipt text into a PNG; pages 1 and 3 are rotated by 2 degrees.
    const std::string cmd =
        "convert -size 900x -density 150 -background white -fill black -font "
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 14 caption:'" +
        std::string(text) + "' -bordercolor white -border 30 " + (i % 2 ? "-rotate 2 " : "") +
        (dir / ("p" + std::to_string(i) + ".png")).string();
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  t = Clock::now();
  // The OCR result is discarded; only the time counts.
  for (int i = 0; i < pages; ++i) (void)ocr_image(slurp(dir / ("p" + std::to_string(i) + ".png")));
  const double ocr = ms_since(t);
  t = Clock::now();
  // OMP_THREAD_LIMIT=1 keeps tesseract to one thread, matching the single-threaded reader.
  for (int i = 0; i < pages; ++i)
    (void)std::system(("OMP_THREAD_LIMIT=1 tesseract " + (dir / ("p" + std::to_string(i) + ".png")).string() +
                       " - -l deu --psm 4 >/dev/null 2>&1")
                          .c_str());
  const double cli = ms_since(t);
  std::printf("OCR reader (with orientation): %.0f ms per page\n", ocr / pages);
  std::printf("tesseract command (psm 4):     %.0f ms per page\n", cli / pages);
  fs::remove_all(dir);
  return 0;
}
