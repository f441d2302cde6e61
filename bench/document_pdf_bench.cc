// The printed invoice from start to finish: layout, Cairo PDF, CII XML and the PDF/A-3
// hybrid, as document_pdf builds it for a finalised invoice. Two documents from the
// sample set: the first 20 lines of the 60-line invoice (totals calculated anew) and
// the 60-line invoice itself.
//   document_pdf_bench [--json] [--stages] [--runs N] [--out DIR]
// Prints the median time per 20-line document and pages per second for the 60-line
// document, measured on the calling thread after a warm-up; --stages adds the time of
// each stage, --out writes both PDFs for a look. bench/documents_output.sh runs it
// beside the npm comparison, pinned to one core. Not a test: it prints, it asserts
// nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sales/documents/engine/totals.h"
#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/document_pdf.h"
#include "sales/pdf/layout.h"
#include "sales/pdf/pdfa.h"
#include "sales/pdf/render.h"
#include "sales/pdf/testing/sample_documents.h"

namespace {

using namespace velkor;
namespace pdf = velkor::sales::pdf;
namespace engine = velkor::sales::documents::engine;
using Clock = std::chrono::steady_clock;

constexpr int kWarmup = 5;

pdf::PrintDocument sample(const std::string& name) {
  for (auto& [n, doc] : pdf::testing::sample_documents())
    if (n == name) return doc;
  throw std::logic_error("Musterbeleg fehlt: " + name);
}

// The 60-line invoice cut to its first `lines` lines, with totals and tax groups
// calculated anew so that the e-invoice adds up.
pdf::PrintDocument shortened(pdf::PrintDocument doc, size_t lines, const std::string& number) {
  doc.items.resize(lines);
  doc.document.number = number;
  doc.document.id = "doc-" + number;
  std::vector<engine::TaxRateRow> rates(2);
  rates[0].id = "rate-standard";
  rates[0].category = "standard";
  rates[0].rate = "19";
  rates[0].label = "Regelsteuersatz";
  rates[1].id = "rate-reduced";
  rates[1].category = "reduced";
  rates[1].rate = "7";
  rates[1].label = "Ermäßigt";
  auto totals = engine::calculate_totals(doc.document, doc.items, rates, pdf::testing::sample_company(doc));
  if (!totals) throw std::logic_error(totals.error().message);
  for (size_t i = 0; i < doc.items.size(); ++i) doc.items[i].line_net_cents = totals->lines[i].line_net_cents;
  doc.document.total_net_cents = totals->total_net_cents;
  doc.document.total_tax_cents = totals->total_tax_cents;
  doc.document.total_gross_cents = totals->total_gross_cents;
  doc.document.tax_groups = totals->tax_groups;
  doc.document.legal_notes = totals->legal_notes;
  return doc;
}

// Documents that differ in every description, so that no run draws text an earlier
// run has already shaped: the figures are those of new documents, not of one repeated.
std::vector<pdf::PrintDocument> variants(const pdf::PrintDocument& doc, int count) {
  std::vector<pdf::PrintDocument> out;
  for (int i = 0; i < count; ++i) {
    pdf::PrintDocument v = doc;
    for (auto& item : v.items) item.description += " (Auftrag " + std::to_string(1000 + i) + ")";
    out.push_back(std::move(v));
  }
  return out;
}

std::string build(const pdf::PrintDocument& doc) {
  auto out = pdf::document_pdf(doc);
  if (!out) throw std::runtime_error(out.error().message);
  return std::move(*out);
}

double median_ms(int runs, const std::function<void()>& f) {
  for (int i = 0; i < kWarmup; ++i) f();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

template <typename T>
T value(Result<T> r) {
  if (!r) throw std::runtime_error(r.error().message);
  return std::move(*r);
}

// The stages of document_pdf one by one, median of each over `runs`, for the 20-line
// document: the measurer's set-up, layout (with a warm measurer and with a new one, as
// document_pdf lays out), drawing, the XML and the PDF/A-3 assembly.
void print_stages(const pdf::PrintDocument& doc, int runs) {
  auto measure = pdf::make_font_measure();
  const pdf::DisplayList list = value(pdf::layout_document(doc, *measure));
  const std::string drawn = value(pdf::render_pdf(list, "Rechnung"));
  pdf::PdfMeta meta;
  meta.title = "Rechnung";
  meta.created = "2026-03-02T09:30:00Z";
  meta.einvoice_xml = value(pdf::cii_invoice_xml(doc, pdf::CiiProfile::kEn16931));
  meta.subject = "ZUGFeRD/Factur-X EN 16931";
  const double fonts_ms = median_ms(runs, [&] { pdf::make_font_measure(); });
  const double layout_ms = median_ms(runs, [&] { value(pdf::layout_document(doc, *measure)); });
  const double fresh_layout_ms = median_ms(runs, [&] {
    auto m = pdf::make_font_measure();
    value(pdf::layout_document(doc, *m));
  });
  const double render_ms = median_ms(runs, [&] { value(pdf::render_pdf(list, "Rechnung")); });
  const double xml_ms = median_ms(runs, [&] { value(pdf::cii_invoice_xml(doc, pdf::CiiProfile::kEn16931)); });
  const double pdfa_ms = median_ms(runs, [&] { value(pdf::make_pdfa3(drawn, meta)); });
  // The whole chain as document_pdf runs it, but with the warm measurer.
  const double warm_chain_ms = median_ms(runs, [&] {
    const pdf::DisplayList l = value(pdf::layout_document(doc, *measure));
    pdf::PdfMeta m = meta;
    m.einvoice_xml = value(pdf::cii_invoice_xml(doc, pdf::CiiProfile::kEn16931));
    value(pdf::make_pdfa3(value(pdf::render_pdf(l, "Rechnung")), m));
  });
  std::printf(
      "Stufen bei 20 Positionen: Messer anlegen %.2f ms, Layout %.2f ms (mit neuem Messer %.2f ms), "
      "Zeichnen %.2f ms, XML %.2f ms, PDF/A-3 %.2f ms\n",
      fonts_ms, layout_ms, fresh_layout_ms, render_ms, xml_ms, pdfa_ms);
  std::printf("Ganze Kette mit warmem Messer: %.2f ms je Beleg\n", warm_chain_ms);
}

size_t page_count(const pdf::PrintDocument& doc) {
  auto measure = pdf::make_font_measure();
  auto list = pdf::layout_document(doc, *measure);
  if (!list) throw std::runtime_error(list.error().message);
  return list->pages.size();
}

}  // namespace

int main(int argc, char** argv) {
  velkor::sales::pdf::keep_freed_memory();  // as the server does
  bool json = false;
  bool stages = false;
  int runs = 40;
  std::string out_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--stages") {
      stages = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else {
      std::cerr << "Aufruf: document_pdf_bench [--json] [--stages] [--runs N] [--out VERZEICHNIS]\n";
      return 2;
    }
  }

  try {
    const pdf::PrintDocument sixty = sample("sechzig_positionen");
    const pdf::PrintDocument twenty = shortened(sixty, 20, "RE-2026-0051");

    size_t bytes20 = 0;
    size_t bytes60 = 0;
    const auto twenties = variants(twenty, runs + kWarmup);
    const auto sixties = variants(sixty, std::max(1, runs / 2) + kWarmup);
    size_t next20 = 0;
    size_t next60 = 0;
    const double ms20 = median_ms(runs, [&] { bytes20 = build(twenties[next20++]).size(); });
    const double ms60 = median_ms(std::max(1, runs / 2), [&] { bytes60 = build(sixties[next60++]).size(); });
    const size_t pages20 = page_count(twenty);
    const size_t pages60 = page_count(sixty);
    const double pages_per_s = static_cast<double>(pages60) / (ms60 / 1000.0);

    if (!out_dir.empty()) {
      std::ofstream(out_dir + "/velkor-20.pdf", std::ios::binary) << build(twenty);
      std::ofstream(out_dir + "/velkor-60.pdf", std::ios::binary) << build(sixty);
    }

    if (json) {
      std::printf(
          "{\"side\":\"velkor\",\"runs\":%d,\"ms_per_doc_20\":%.3f,\"pages_20\":%zu,\"bytes_20\":%zu,"
          "\"ms_per_doc_60\":%.3f,\"pages_60\":%zu,\"bytes_60\":%zu,\"pages_per_s_60\":%.1f}\n",
          runs, ms20, pages20, bytes20, ms60, pages60, bytes60, pages_per_s);
    } else {
      std::printf("Rechnung mit 20 Positionen (PDF/A-3 mit factur-x.xml): %.2f ms je Beleg, %zu Seite(n), %zu Bytes\n",
                  ms20, pages20, bytes20);
      std::printf("Rechnung mit 60 Positionen: %.2f ms je Beleg, %zu Seiten, %.1f Seiten/s, %zu Bytes\n", ms60, pages60,
                  pages_per_s, bytes60);
      std::printf("(Median aus %d Läufen nach %d zum Aufwärmen, ein Thread)\n", runs, kWarmup);
    }
    if (stages) print_stages(twenty, runs);
  } catch (const std::exception& e) {
    std::cerr << "document_pdf_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
