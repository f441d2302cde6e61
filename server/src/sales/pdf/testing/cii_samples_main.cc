// Writes every sample document's e-invoice in both profiles into a directory:
// <name>.xml (EN 16931, as embedded in the PDF) and <name>.xrechnung.xml.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/testing/sample_documents.h"

int main(int argc, char** argv) {
  using namespace velkor::pdf;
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
  }
  return failures == 0 ? 0 : 1;
}
