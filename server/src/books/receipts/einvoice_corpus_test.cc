// The reader against the published example invoices (CEN examples, KoSIT business
// cases) beside the repository: each reconciles exactly, each UBL/CII pair of a
// business case reads the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "books/receipts/einvoice_reader.h"
#include "books/receipts/einvoice_values.h"
#include "books/receipts/receipt_json.h"
#include "common/source_dir.h"

namespace velkor::books::receipts {
namespace {

namespace fs = std::filesystem;

// The VELKOR_EINVOICE_CORPUS environment variable overrides the default location, a testdata
// directory under shared beside the source tree.
fs::path corpus_dir() {
  if (const char* env = std::getenv("VELKOR_EINVOICE_CORPUS")) return env;
  return fs::path(velkor::testing::source_dir()) / ".." / "shared" / "testdata" / "einvoice";
}

std::string slurp(const fs::path& p) {
  // The file is opened in binary mode, so its bytes reach the XML reader unchanged.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Collects every .xml file whose path contains an examples or business-cases directory. The list
// is sorted so the order of files and traces is stable. A missing directory gives an empty list,
// which the tests turn into a skip.
std::vector<fs::path> corpus_files() {
  std::vector<fs::path> out;
  const fs::path dir = corpus_dir();
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const auto p = e.path();
    const std::string s = p.string();
    if (p.extension() == ".xml" &&
        (s.find("/examples/") != std::string::npos || s.find("/business-cases/") != std::string::npos))
      out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every example must parse, carry net and gross, and meet three equations exactly: lines + charges
// − allowances = net, net + tax = gross, and the sum of group taxes = tax. The floor of 87 files
// fails the test if the corpus shrinks.
TEST(EInvoiceCorpus, EveryExampleReadsAndReconciles) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no example invoices at " << corpus_dir();
  EXPECT_GE(files.size(), 87u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    auto r = read_einvoice_xml(slurp(f), AreaFacts{});
    ASSERT_TRUE(r) << r.error().message;
    const EInvoice& inv = r->rechnung;
    // A document without VAT may leave the tax total out (BT-110 is optional).
    ASSERT_TRUE(inv.netto_cent && inv.brutto_cent);
    const int64_t tax = inv.steuer_cent.value_or(0);
    int64_t lines = 0, groups = 0;
    for (const auto& l : inv.positionen) lines += l.zeilensumme_cent.value_or(0);
    for (const auto& g : inv.steuergruppen) groups += g.steuer_cent;
    EXPECT_EQ(lines + inv.zuschlaege_cent.value_or(0) - inv.abschlaege_cent.value_or(0), *inv.netto_cent);
    EXPECT_EQ(*inv.netto_cent + tax, *inv.brutto_cent);
    EXPECT_EQ(groups, tax);
    // These substrings begin the four reconciliation findings of document_findings. Those findings
    // allow one cent of difference, so the exact checks above are stricter than they are.
    for (const auto& finding : r->auffaelligkeiten) {
      EXPECT_EQ(finding.find("gehen nicht auf"), std::string::npos) << finding;
      EXPECT_EQ(finding.find("einzelnen Sätze"), std::string::npos) << finding;
      EXPECT_EQ(finding.find("Die Positionen ergeben"), std::string::npos) << finding;
      EXPECT_EQ(finding.find("Der Zahlbetrag"), std::string::npos) << finding;
    }
    EXPECT_TRUE(inv.nummer);
    EXPECT_TRUE(inv.datum);
    EXPECT_TRUE(inv.verkaeufer.name);
  }
}

// The record of a business case without what the two syntaxes legitimately word apart.
Json comparable(const EInvoice& inv) {
  // Line ids are removed from both line lists before comparing.
  Json j = einvoice_json(inv);
  for (const char* k : {"format", "profil", "auffaelligkeiten"}) j.erase(k);
  // An optional total of 0 and an absent one say the same.
  for (const char* k : {"abschlaegeCent", "zuschlaegeCent", "gezahltCent", "rundungCent", "drittzahlungenCent"})
    if (j[k].is_null()) j[k] = 0;
  for (auto& l : j["positionen"]) l.erase("id");
  for (auto& l : j["nebenzeilen"]) l.erase("id");
  return j;
}

// Files are grouped by the part of the name before "-INVOICE_". Each is keyed "ubl" when its name
// contains "_ubl", else "cii". Every top-level field of the UBL record is compared with the CII
// one, except the fields listed in known for that case. More than 30 complete pairs must be found.
TEST(EInvoiceCorpus, UblAndCiiOfABusinessCaseReadTheSame) {
  std::map<std::string, std::map<std::string, fs::path>> cases;
  for (const auto& f : corpus_files()) {
    const std::string name = f.filename().string();
    const auto dash = name.find("-INVOICE_");
    if (dash == std::string::npos) continue;
    cases[name.substr(0, dash)][name.find("_ubl") != std::string::npos ? "ubl" : "cii"] = f;
  }
  if (cases.empty()) GTEST_SKIP() << "no business cases at " << corpus_dir();
  // Cases whose two files differ in content, not in syntax.
  // Cases whose two files differ in content, not in syntax: placeholder city names
  // (01.20a), other VAT ids and exemption texts (01.21a), postcode and city swapped in
  // the UBL file (03.06a).
  const std::map<std::string, std::set<std::string>> known{
      {"01.20a", {"verkaeufer"}}, {"01.21a", {"verkaeufer", "steuergruppen"}}, {"03.06a", {"verkaeufer", "kaeufer"}}};
  int pairs = 0;
  for (const auto& [id, files] : cases) {
    // A case with only one syntax present is skipped, not failed.
    if (files.size() != 2) continue;
    ++pairs;
    SCOPED_TRACE(id);
    auto u = read_einvoice_xml(slurp(files.at("ubl")), AreaFacts{});
    auto c = read_einvoice_xml(slurp(files.at("cii")), AreaFacts{});
    ASSERT_TRUE(u && c);
    Json ju = comparable(u->rechnung), jc = comparable(c->rechnung);
    for (auto it = ju.begin(); it != ju.end(); ++it) {
      if (known.count(id) && known.at(id).count(it.key())) continue;
      EXPECT_EQ(it.value(), jc[it.key()]) << it.key();
    }
  }
  EXPECT_GT(pairs, 30);
}

// Runs xmllint's string() XPath on a file through popen and returns the trimmed output. stderr is
// discarded, so a failed popen, a missing node or an xmllint error all give an empty string.
std::string xpath(const fs::path& file, const std::string& expr) {
  const std::string cmd = "xmllint --xpath \"string(" + expr + ")\" '" + file.string() + "' 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return trimmed(out);
}

std::string path_of(std::initializer_list<const char*> names) {
  std::string p;
  for (const char* n : names) p += std::string("/*[local-name()='") + n + "']";
  return p;
}

// xmllint on the binding paths as an independent oracle for the fields a person sees.
TEST(EInvoiceCorpus, FieldsAgreeWithXmllint) {
  const auto files = corpus_files();
  if (files.empty() || std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no corpus or xmllint";
  const std::string cii_tx = path_of({"CrossIndustryInvoice", "SupplyChainTradeTransaction"});
  const std::string seller = cii_tx + path_of({"ApplicableHeaderTradeAgreement", "SellerTradeParty"});
  const std::string sum =
      cii_tx + path_of({"ApplicableHeaderTradeSettlement", "SpecifiedTradeSettlementHeaderMonetarySummation"});
  const std::string ubl_sum = "/*" + path_of({"LegalMonetaryTotal"});
  int compared = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    auto r = read_einvoice_xml(slurp(f), AreaFacts{});
    ASSERT_TRUE(r);
    const EInvoice& inv = r->rechnung;
    const bool cii = inv.format == "cii";
    // Each variable holds the oracle's text for one business term: document number, issue date,
    // seller name, seller VAT id, payee IBAN, grand total and amount due.
    const std::string bt1 =
        xpath(f, cii ? path_of({"CrossIndustryInvoice", "ExchangedDocument", "ID"}) : "/*" + path_of({"ID"}));
    const std::string bt2 =
        xpath(f, cii ? path_of({"CrossIndustryInvoice", "ExchangedDocument", "IssueDateTime", "DateTimeString"})
                     : "/*" + path_of({"IssueDate"}));
    const std::string bt27 =
        xpath(f, cii ? seller + path_of({"Name"})
                     : "/*" + path_of({"AccountingSupplierParty", "Party", "PartyLegalEntity", "RegistrationName"}));
    const std::string bt31 = xpath(
        f, cii ? seller + "/*[local-name()='SpecifiedTaxRegistration']/*[local-name()='ID'][@schemeID='VA']"
               : "/*/*[local-name()='AccountingSupplierParty']/*[local-name()='Party']/*[local-name()='PartyTaxScheme']"
                 "[*[local-name()='TaxScheme']/*[local-name()='ID']='VAT']/*[local-name()='CompanyID']");
    const std::string bt84 =
        xpath(f, cii ? cii_tx + path_of({"ApplicableHeaderTradeSettlement", "SpecifiedTradeSettlementPaymentMeans",
                                         "PayeePartyCreditorFinancialAccount", "IBANID"})
                     : "/*" + path_of({"PaymentMeans", "PayeeFinancialAccount", "ID"}));
    const std::string bt112 =
        xpath(f, cii ? sum + path_of({"GrandTotalAmount"}) : ubl_sum + path_of({"TaxInclusiveAmount"}));
    const std::string bt115 =
        xpath(f, cii ? sum + path_of({"DuePayableAmount"}) : ubl_sum + path_of({"PayableAmount"}));
    EXPECT_EQ(inv.nummer.value_or(""), bt1);
    EXPECT_EQ(inv.datum, date_value(bt2));
    // Seller name and VAT id are compared only when the XPath finds a value. The reader also
    // accepts IDs without scheme VA, as read_party does for CII.
    if (!bt27.empty()) {
      EXPECT_EQ(inv.verkaeufer.name.value_or(""), bt27);
    }
    if (!bt31.empty()) {
      EXPECT_EQ(inv.verkaeufer.ust_id.value_or(""), bt31);
    }
    // Number and IBAN are compared even when absent: an empty oracle result must meet an absent
    // reader value.
    EXPECT_EQ(inv.iban.value_or(""), bt84);
    EXPECT_EQ(inv.brutto_cent, amount_cents(bt112));
    EXPECT_EQ(inv.offen_cent, amount_cents(bt115));
    ++compared;
  }
  EXPECT_GE(compared, 87);
}

// 02.01a carries a second tax total in the tax currency (GBP); its order must not matter.
TEST(EInvoiceCorpus, TaxCurrencyTotalInEitherOrder) {
  // Builds a copy with the first two <cac:TaxTotal> blocks swapped by slicing the string: text
  // before the first block, then the second block, then everything from the first block up to the
  // second, then the rest.
  const fs::path file = corpus_dir() / "kosit-testsuite" / "business-cases" / "standard" / "02.01a-INVOICE_ubl.xml";
  if (!fs::exists(file)) GTEST_SKIP() << "no business case 02.01a";
  const std::string xml = slurp(file);
  const size_t first = xml.find("<cac:TaxTotal>");
  const size_t second = xml.find("<cac:TaxTotal>", first + 1);
  const size_t end = xml.find("</cac:TaxTotal>", second) + std::string("</cac:TaxTotal>").size();
  ASSERT_NE(second, std::string::npos);
  const std::string swapped =
      xml.substr(0, first) + xml.substr(second, end - second) + xml.substr(first, second - first) + xml.substr(end);
  auto a = read_einvoice_xml(xml, AreaFacts{});
  auto b = read_einvoice_xml(swapped, AreaFacts{});
  ASSERT_TRUE(a && b);
  // Both the record and the findings must be identical, so nothing may depend on which TaxTotal
  // comes first.
  EXPECT_EQ(einvoice_json(a->rechnung), einvoice_json(b->rechnung));
  EXPECT_EQ(a->auffaelligkeiten, b->auffaelligkeiten);
}

}  // namespace
}  // namespace velkor::books::receipts
