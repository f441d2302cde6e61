// Writes every sample document's e-invoice in both profiles and its PDF into a
// directory: <name>.xml (EN 16931), <name>.xrechnung.xml and <name>.pdf (the PDF/A-3
// with the EN 16931 file inside).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/document_pdf.h"
#include "sales/pdf/testing/sample_documents.h"

int main(int argc, char** argv) {
  using namespace velkor::sales::pdf;
  if (argc != 2) {
    std::cerr << "usage: cii_samples DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int failures = 0;
  for (const auto& [name, doc] : testing::sample_documents()) {
    for (auto [profile, suffix] :
         {std::pair{CiiProfile::kEn16931, ".xml"}, {CiiProfile::kXRechnung, ".xrechnung.xml"}}) {
      auto xml = cii_invoice_xml(doc, profile);
      if (!xml) {
        std::cerr << name << suffix << ": " << xml.error().message << "\n";
        ++failures;
        continue;
      }
      std::ofstream(dir / (name + suffix), std::ios::binary) << *xml;
    }
    auto pdf = document_pdf(doc);
    if (!pdf) {
      std::cerr << name << ".pdf: " << pdf.error().message << "\n";
      ++failures;
      continue;
    }
    std::ofstream(dir / (name + ".pdf"), std::ios::binary) << *pdf;
  }
  return failures == 0 ? 0 : 1;
}
