// Receipt reading over HTTP: a stored file becomes suggested values through
// beleg-lesen — e-invoices as XML or inside a hybrid PDF, scans and photos through
// OCR and the stand-in AI, falling back to rules on the OCR text without a key or
// budget. Another area's file, a broken PDF, a HEIC photo and a deflate bomb are
// refused with the person's text, and the server keeps answering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/timestamps.h"
#include "server/tests/ai_provider_fake.h"
#include "server/tests/receipt_pdfs.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// Users are fixed ids: kOwner owns area_ and kStranger owns other_area_.
const std::string kOwner = "c1111111-1111-4111-8111-111111111111";
const std::string kGuest = "c3333333-3333-4333-8333-333333333333";     // may only look
const std::string kStranger = "c4444444-4444-4444-8444-444444444444";  // owner of another company
// The role given to kGuest in area_ by add_member.
const std::string kGuestRole = "00000000-0000-4000-8000-000000000004";
// The key stored for area_ in SetUpTestSuite; other_area_ gets none, which the no_key checks rely
// on.
const std::string kSecret = "test-geheim-0123456789-abcd";

// An EN 16931 CII invoice with the given number; net 100.00 and one 19 % tax group of 19.00 are
// fixed, and gross is written as both the grand total and the amount due. Any gross other than
// 119.00 makes the sums disagree, e.g. 100.00 + 19.00 ≠ 119.05.
std::string cii_invoice(const std::string& number, const std::string& gross = "119.00") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
 xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
 xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
<rsm:ExchangedDocument><ram:ID>)" +
         number +
         R"(</ram:ID><ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format="102">20260301</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction>
<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Papier Schulz KG</ram:Name>
<ram:PostalTradeAddress><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
<ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE136695976</ram:ID></ram:SpecifiedTaxRegistration></ram:SellerTradeParty>
<ram:BuyerTradeParty><ram:Name>Nordlicht</ram:Name></ram:BuyerTradeParty></ram:ApplicableHeaderTradeAgreement>
<ram:ApplicableHeaderTradeDelivery/>
<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
<ram:ApplicableTradeTax><ram:CalculatedAmount>19.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>100.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>
<ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString format="102">20260331</udt:DateTimeString></ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>
<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>
<ram:TaxTotalAmount currencyID="EUR">19.00</ram:TaxTotalAmount><ram:GrandTotalAmount>)" +
         gross + R"(</ram:GrandTotalAmount><ram:DuePayableAmount>)" + gross +
         R"(</ram:DuePayableAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>
</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)";
}

// A receipt whose items add up (2,40 + 3,10 = 5,50) at 7 %; the reading tests expect 550 cents
// gross and rate 7 from it.
const char* kReceiptText =
    "Baeckerei Sonnenkorn\nMarktplatz 3, 12345 Musterstadt\nUSt-IdNr. DE136695976\nDatum: 02.03.2026\n"
    "Bon-Nr. 4711\n2 x Laugenbrezel 2,40\nKaffee 3,10\nSUMME EUR 5,50\nMwSt 7% 0,36\n";

// A PNG of receipt text, drawn by ImageMagick (the text as an argument: its policy
// forbids reading text from files).
std::string render_receipt(const std::string& text, const std::string& extra = "") {
  // mkdtemp makes a fresh directory for the output; if that fails an empty string is returned.
  char dir[] = "/tmp/vk-receipt-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string out = std::string(dir) + "/receipt.png";
  std::string quoted = "'";
  // Shell single-quoting: each ' becomes '\'' (close, escaped quote, reopen), so the whole text
  // reaches convert as one argument.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string cmd =
      "convert -size 900x -density 150 -background white -fill black "
      "-font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 14 caption:" +
      quoted + " -bordercolor white -border 30 " + extra + " " + out + " 2>/dev/null";
  std::string png;
  // An empty result means convert failed; callers assert on it.
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(out, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    png = ss.str();
  }
  // The file and directory are removed whether or not convert succeeded.
  std::remove(out.c_str());
  ::rmdir(dir);
  return png;
}

// One server, one provider fake and two areas are shared by every test in the suite; SetUp only
// clears state between tests.
class Receipts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fake_ = new AiProviderFake();
    server_ = new TestServer([](Settings& s) {
      // Every provider address points at the fake, so AI requests go to the fake.
      for (const char* p : {"openai", "anthropic", "mistral", "groq", "google"}) s.ki_adressen[p] = fake_->url();
      s.ki_zeitlimit_s = 10;
      s.test_faults = true;
      // The server's clock is fixed, so results that depend on the current time repeat across
      // runs.
      s.test_clock = parse_timestamp("2026-03-10T10:00:00Z");
    });
    // area_ gets the guest and the AI key; other_area_ has neither.
    area_ = new_area(kOwner, "Nordlicht");
    other_area_ = new_area(kStranger, "Fremd GmbH");
    server_->add_member(kGuest, area_, kGuestRole, "g1");
    // The key is stored for area_ only; if this fails, ASSERT stops the rest of the suite setup.
    Reply key = server_->call("POST", "/functions/v1/ai-keys", kOwner,
                              Json{{"workspace_id", area_}, {"provider", "openai"}, {"secret", kSecret}}.dump());
    ASSERT_EQ(key.status, 200) << key.body;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete fake_;
  }
  void SetUp() override {
    // Resets the fake and deletes every AI budget, so a zero budget set in one test cannot block
    // AI in another.
    fake_->reset();
    server_->sql("DELETE FROM ai_budgets");
  }
  // Each user creates one area in this suite, so the first workspace the user can list is the one
  // just made.
  static std::string new_area(const std::string& user, const std::string& name) {
    EXPECT_EQ(server_->rpc(user, "create_unternehmen", {{"p_name", name}}).status, 200);
    Json areas = server_->call("GET", "/rest/v1/workspaces?select=id", user).json();
    return areas.at(0)["id"].get<std::string>();
  }
  // Uploads bytes into the area's folder and answers the new file row's id.
  static std::string store(const std::string& name, const std::string& bytes, const std::string& mime,
                           const std::string& user = kOwner, const std::string& area = "") {
    const std::string a = area.empty() ? area_ : area;
    // counter_ keeps storage keys unique when names repeat, e.g. foto.png in every photo case and
    // kaputt.pdf in two tests.
    const std::string key = a + "/" + std::to_string(++counter_) + "-" + name;
    Reply up = server_->call("POST", "/storage/v1/object/documents/" + key, user, bytes, {{"Content-Type", mime}});
    EXPECT_EQ(up.status / 100, 2) << up.body;
    // The files row links the stored object to the area as an expense file; beleg-lesen is then
    // called with this row's id.
    Reply row = server_->insert(user, "files",
                                {{"workspace_id", a},
                                 {"name", name},
                                 {"storage_key", key},
                                 {"mime_type", mime},
                                 {"size_bytes", bytes.size()},
                                 {"entity_type", "expense"}});
    EXPECT_EQ(row.status, 201) << row.body;
    // An empty id when the insert failed; the EXPECT above has already recorded it.
    return row.status == 201 ? row.json().at(0)["id"].get<std::string>() : "";
  }
  // Asks beleg-lesen to read a file in an area, area_ by default.
  static Reply read(const std::string& file_id, const std::string& user = kOwner, const std::string& area = "") {
    return server_->call("POST", "/functions/v1/beleg-lesen", user,
                         Json{{"workspace_id", area.empty() ? area_ : area}, {"file_id", file_id}}.dump());
  }
  static inline AiProviderFake* fake_ = nullptr;
  static inline TestServer* server_ = nullptr;
  static inline std::string area_, other_area_;
  static inline int counter_ = 0;
};

TEST_F(Receipts, AnXmlInvoiceIsReadExactlyWithoutAi) {
  // An XML upload is parsed as an e-invoice with exact values, confidence 1.0 and no attachment
  // name.
  Reply r = read(store("rechnung.xml", cii_invoice("RE-1"), "application/xml"));
  ASSERT_EQ(r.status, 200) << r.body;
  const Json a = r.json();
  EXPECT_EQ(a["art"], "erechnung");
  EXPECT_TRUE(a["anhang"].is_null());
  EXPECT_EQ(a["steuerkategorie"], "standard");
  EXPECT_EQ(a["extraktion"]["rechnungsnummer"], "RE-1");
  // 119.00 gross as 11900 cents.
  EXPECT_EQ(a["extraktion"]["brutto_cent"], 11900);
  EXPECT_EQ(a["extraktion"]["quelle"], "erechnung");
  EXPECT_EQ(a["extraktion"]["konfidenz"], 1.0);
  EXPECT_EQ(a["extraktion"]["lieferant_ust_id"], "DE136695976");
  EXPECT_EQ(a["erechnung"]["steuergruppen"].size(), 1u);
  // Nothing was sent to the AI fake.
  EXPECT_TRUE(fake_->requests().empty());

  // Gross 119.05 against net 100.00 + tax 19.00 is still read, but flagged as sums that do not add
  // up.
  Reply off = read(store("falsch.xml", cii_invoice("RE-2", "119.05"), "text/xml"));
  ASSERT_EQ(off.status, 200) << off.body;
  EXPECT_NE(off.json()["auffaelligkeiten"].dump().find("Die Summen gehen nicht auf"), std::string::npos);

  // XML that is not an EN 16931 invoice is refused with 422.
  Reply none = read(store("bestellung.xml", "<?xml version=\"1.0\"?><order/>", "application/xml"));
  EXPECT_EQ(none.status, 422);
  EXPECT_NE(none.json()["error"].get<std::string>().find("keine E-Rechnung nach EN 16931"), std::string::npos);
}

TEST_F(Receipts, AHybridPdfIsReadFromItsFacturXAttachment) {
  const struct {
    const char* what;
    bool kids;
    bool deflate;
  } cases[] = {{"flat, deflated", false, true}, {"kids", true, true}, {"stored", false, false}};
  // Each case puts a decoy invoice.xml first and factur-x.xml second; reading RE-9 shows the
  // attachment is chosen by name, not position, in flat and Kids name trees and with stored
  // streams.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PdfSpec spec;
    spec.page_text = "Rechnung RE-9";
    spec.kids = c.kids;
    spec.attachments = {{"invoice.xml", cii_invoice("FALSCH"), c.deflate},
                        {"factur-x.xml", cii_invoice("RE-9"), c.deflate}};
    Reply r = read(store("hybrid.pdf", build_pdf(spec), "application/pdf"));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["art"], "erechnung");
    EXPECT_EQ(r.json()["anhang"], "factur-x.xml");
    EXPECT_EQ(r.json()["extraktion"]["rechnungsnummer"], "RE-9");
  }
}

TEST_F(Receipts, RefusalsKeepTheFileAndTheServer) {
  // Another area's file, and someone who may not create expenses.
  const std::string foreign = store("fremd.xml", cii_invoice("X-1"), "application/xml", kStranger, other_area_);
  // The file belongs to other_area_; kOwner reading it in area_ gets 422, and in other_area_ 403,
  // since kOwner is no member there.
  Reply other = read(foreign);
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(other.json()["error"], "Diese Datei gibt es in diesem Bereich nicht.");
  EXPECT_EQ(read(foreign, kOwner, other_area_).status, 403);
  const std::string mine = store("eigen.xml", cii_invoice("E-1"), "application/xml");
  // kGuest is refused with 403 even for a file in the guest's own area.
  EXPECT_EQ(read(mine, kGuest).status, 403);
  // With no user at all, any 4xx.
  EXPECT_EQ(
      server_->call("POST", "/functions/v1/beleg-lesen", "", Json{{"workspace_id", area_}, {"file_id", mine}}.dump())
              .status /
          100,
      4);

  // A PDF header with nothing after it; rfind(prefix, 0) == 0 checks that the error starts with
  // prefix.
  Reply broken = read(store("kaputt.pdf", "%PDF-1.7\nnichts weiter", "application/pdf"));
  EXPECT_EQ(broken.status, 422);
  EXPECT_EQ(broken.json()["error"].get<std::string>().rfind("Die Datei ließ sich nicht als PDF öffnen: ", 0), 0u)
      << broken.body;

  // A HEIC upload is refused with a message listing the accepted image formats.
  Reply heic =
      read(store("foto.heic", std::string("\0\0\0\x18", 4) + "ftypheic" + std::string(64, '\0'), "image/heic"));
  EXPECT_EQ(heic.status, 422);
  EXPECT_NE(heic.json()["error"].get<std::string>().find("(JPG, PNG, GIF, WEBP)"), std::string::npos);

  // One attachment inflating to 1 GiB of zeros; the read fails with 422, and the message says the
  // receipt was kept.
  PdfSpec bomb;
  bomb.page_text = "Rechnung";
  bomb.bomb_gigabytes = 1;
  Reply boom = read(store("bombe.pdf", build_pdf(bomb), "application/pdf"));
  EXPECT_EQ(boom.status, 422) << boom.body;
  EXPECT_EQ(boom.json()["error"].get<std::string>().rfind("Der Beleg ließ sich nicht lesen (", 0), 0u) << boom.body;
  EXPECT_NE(boom.json()["error"].get<std::string>().find("der Beleg ist gespeichert."), std::string::npos);
  // Still answering — a PDF too, through a fresh reading child — and the file is still there.
  EXPECT_EQ(read(mine).status, 200);
  PdfSpec after;
  after.attachments = {{"factur-x.xml", cii_invoice("NACH-1"), true}};
  Reply next = read(store("danach.pdf", build_pdf(after), "application/pdf"));
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.json()["extraktion"]["rechnungsnummer"], "NACH-1");
  // Exactly one bombe.pdf row: the refusal neither removed nor duplicated the file.
  EXPECT_EQ(server_->call("GET", "/rest/v1/files?select=id&name=eq.bombe.pdf", kOwner).json().size(), 1u);
}

TEST_F(Receipts, APhotoGoesToTheAiWithItsOcrText) {
  const std::string png = render_receipt(kReceiptText);
  ASSERT_FALSE(png.empty()) << "ImageMagick (convert) is needed";
  // The fake answers expenses/extract with values the server must clean: a padded supplier, an
  // empty invoice number and confidence 1.7.
  fake_->rule({{"aufgabe", "expenses/extract"},
               {"antwort",
                {{"json",
                  {{"lieferant", "  Bäckerei Sonnenkorn "},
                   {"rechnungsnummer", ""},
                   {"datum", "2026-03-02"},
                   {"brutto_cent", 550},
                   {"steuer_cent", 36},
                   {"steuersatz", 7},
                   {"kategorie_vorschlag", "Bewirtung"},
                   {"konfidenz", 1.7}}}}}});
  Reply r = read(store("bon.png", png, "image/png"));
  ASSERT_EQ(r.status, 200) << r.body;
  const Json a = r.json();
  EXPECT_EQ(a["art"], "ki");
  // Cleaned: the supplier is trimmed, the empty number becomes null and confidence is capped at
  // 1.0; quelle is absent on the AI path, and 7 % maps to the reduced category.
  EXPECT_EQ(a["extraktion"]["lieferant"], "Bäckerei Sonnenkorn");
  EXPECT_TRUE(a["extraktion"]["rechnungsnummer"].is_null());
  EXPECT_EQ(a["extraktion"]["brutto_cent"], 550);
  EXPECT_EQ(a["extraktion"]["konfidenz"], 1.0);
  EXPECT_FALSE(a["extraktion"].contains("quelle"));
  EXPECT_EQ(a["steuerkategorie"], "reduced");
  EXPECT_TRUE(a["kosten"].is_object());

  const Json requests = fake_->requests();
  // One request carries both the image and its OCR text.
  ASSERT_EQ(requests.size(), 1u);
  const std::string sent = requests.at(0)["body"].dump();
  // The body sent holds the prompt text, temperature 0 and the image's MIME type.
  EXPECT_NE(sent.find("Du liest deutsche Belege und Rechnungen aus."), std::string::npos);
  EXPECT_NE(sent.find("\"temperature\":0"), std::string::npos);
  EXPECT_NE(sent.find("Gesamtbetrag inkl. Umsatzsteuer in CENT"), std::string::npos);
  EXPECT_NE(sent.find("image/png"), std::string::npos);
  EXPECT_NE(sent.find("Sonnenkorn"), std::string::npos);  // the OCR text as a second text part
}

TEST_F(Receipts, WithoutKeyOrBudgetTheRulesReadTheOcrText) {
  const std::string png = render_receipt(kReceiptText);
  ASSERT_FALSE(png.empty());
  // A budget of nothing with a hard stop: the AI refuses, the rules read.
  ASSERT_EQ(server_
                ->rpc(kOwner, "ki_budget_setzen",
                      {{"p_workspace_id", area_}, {"p_monthly_limit_micro", 0}, {"p_hard_stop", true}})
                .status,
            200);
  Reply budget = read(store("bon2.png", png, "image/png"));
  ASSERT_EQ(budget.status, 200) << budget.body;
  // Refused by the budget, the reply falls back to rules over the OCR text and gives the reason in
  // ki_hinweis.
  EXPECT_EQ(budget.json()["art"], "ocr");
  EXPECT_EQ(budget.json()["ki_hinweis"]["code"], "budget_exceeded");

  // The other company has no key at all.
  const std::string file = store("bon3.png", png, "image/png", kStranger, other_area_);
  Reply r = read(file, kStranger, other_area_);
  ASSERT_EQ(r.status, 200) << r.body;
  const Json a = r.json();
  EXPECT_EQ(a["art"], "ocr");
  EXPECT_EQ(a["ki_hinweis"]["code"], "no_key");
  // The rules find 550 cents, 7 % and the receipt's date in the OCR text, with confidence below 1.
  EXPECT_EQ(a["extraktion"]["quelle"], "ocr");
  EXPECT_EQ(a["extraktion"]["brutto_cent"], 550);
  EXPECT_EQ(a["extraktion"]["steuersatz"], 7.0);
  EXPECT_EQ(a["extraktion"]["datum"], "2026-03-02");
  EXPECT_LT(a["extraktion"]["konfidenz"].get<double>(), 1.0);
}

// Turns the one-rate invoice into two rates: 19 % on 100.00 (19.00) plus 7 % on 50.00 (3.50), so
// net 150.00, tax 22.50 and gross 172.50.
std::string two_rate_invoice() {
  std::string xml = cii_invoice("RE-7", "172.50");
  const std::string one =
      "<ram:ApplicableTradeTax><ram:CalculatedAmount>19.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>"
      "<ram:BasisAmount>100.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19"
      "</ram:RateApplicablePercent></ram:ApplicableTradeTax>";
  const std::string two =
      one +
      "<ram:ApplicableTradeTax><ram:CalculatedAmount>3.50</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>"
      "<ram:BasisAmount>50.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>7"
      "</ram:RateApplicablePercent></ram:ApplicableTradeTax>";
  // If the tax block in cii_invoice changes, find returns npos and replace throws
  // std::out_of_range.
  xml.replace(xml.find(one), one.size(), two);
  // Each header total is found by value and closing tag, so the tax groups' own 100.00 and 19.00
  // stay unchanged.
  for (auto [from, to] :
       {std::pair<std::string, std::string>{">100.00</ram:TaxBasisTotalAmount>", ">150.00</ram:TaxBasisTotalAmount>"},
        {">19.00</ram:TaxTotalAmount>", ">22.50</ram:TaxTotalAmount>"}})
    xml.replace(xml.find(from), from.size(), to);
  return xml;
}

TEST_F(Receipts, AnAttachmentBecomesAnExpenseAndSplitsByRate) {
  const std::string file = store("zwei-saetze.xml", two_rate_invoice(), "application/xml");
  // ausgabe-aus-anhang reads the file and creates an expense in status review.
  Reply made = server_->call("POST", "/functions/v1/ausgabe-aus-anhang", kOwner,
                             Json{{"workspace_id", area_}, {"file_id", file}}.dump());
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_EQ(made.json()["gelesen"], true);
  EXPECT_EQ(made.json()["meldung"], "Als Ausgabe angelegt (zu prüfen) — 1 Hinweis, siehe Ausgaben");
  const std::string id = made.json()["expense_id"].get<std::string>();
  Json row = server_->call("GET", "/rest/v1/expenses?select=*&id=eq." + id, kOwner).json().at(0);
  EXPECT_EQ(row["supplier"], "Papier Schulz KG");
  EXPECT_EQ(row["invoice_number"], "RE-7");
  EXPECT_EQ(row["expense_date"], "2026-03-01");
  // 17250 gross and 2250 tax come from the XML header totals.
  EXPECT_EQ(row["gross_cents"], 17250);
  EXPECT_EQ(row["tax_cents"], 2250);
  EXPECT_EQ(row["status"], "review");

  // Splitting keeps the first rate in the existing row and adds one row per further rate: 100.00 +
  // 19.00 = 11900 standard, 50.00 + 3.50 = 5350 reduced, tied to the same file.
  Reply split = server_->rpc(kOwner, "ausgabe_je_steuersatz", {{"p_expense_id", id}});
  ASSERT_EQ(split.status, 200) << split.body;
  const Json rows = split.json();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], id);
  EXPECT_EQ(rows[0]["gross_cents"], 11900);
  EXPECT_EQ(rows[0]["tax_category"], "standard");
  EXPECT_EQ(rows[1]["gross_cents"], 5350);
  EXPECT_EQ(rows[1]["tax_cents"], 350);
  EXPECT_EQ(rows[1]["tax_category"], "reduced");
  EXPECT_EQ(rows[1]["file_id"], file);
  EXPECT_EQ(rows[1]["status"], "review");
  // Once split, each part has one rate; a guest may not split at all.
  EXPECT_EQ(server_->rpc(kOwner, "ausgabe_je_steuersatz", {{"p_expense_id", rows[1]["id"]}}).status / 100, 4);
  EXPECT_EQ(server_->rpc(kGuest, "ausgabe_je_steuersatz", {{"p_expense_id", id}}).status, 403);

  // A receipt that cannot be read still becomes an expense to fill in by hand.
  const std::string broken = store("kaputt.pdf", "%PDF-1.7 kaputt", "application/pdf");
  Reply empty = server_->call("POST", "/functions/v1/ausgabe-aus-anhang", kOwner,
                              Json{{"workspace_id", area_}, {"file_id", broken}}.dump());
  // The call still succeeds, with gelesen false and a message asking for manual entry.
  ASSERT_EQ(empty.status, 200) << empty.body;
  EXPECT_EQ(empty.json()["gelesen"], false);
  EXPECT_NE(empty.json()["meldung"].get<std::string>().find("trage die Werte bitte von Hand ein"), std::string::npos);
}

// A PDF without an e-invoice is read from its text layer; a page without any text says
// that the PDF holds no e-invoice.
TEST_F(Receipts, APdfWithoutEInvoiceIsReadFromItsText) {
  PdfSpec printed;
  printed.page_text = kReceiptText;
  // In other_area_, which has no key, the text layer is read by the rules: art ocr with 550 cents.
  Reply r = read(store("kassenbon.pdf", build_pdf(printed), "application/pdf", kStranger, other_area_), kStranger,
                 other_area_);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["art"], "ocr");
  EXPECT_EQ(r.json()["extraktion"]["brutto_cent"], 550);

  PdfSpec blank;
  // An empty page with no attachment gives 422 with the message that the PDF holds no e-invoice.
  Reply none = read(store("leer.pdf", build_pdf(blank), "application/pdf"));
  EXPECT_EQ(none.status, 422);
  EXPECT_EQ(
      none.json()["error"],
      "Dieses PDF enthält keine eingebettete E-Rechnung — es ist vermutlich ein gescannter oder gedruckter Beleg. "
      "Bitte die Werte von Hand eintragen.");
}

// Photos as they come: turned, tilted, noisy (fixed seed), small. Without a key the
// rules read them all the same.
TEST_F(Receipts, OcrReadsTurnedNoisyAndSmallPhotos) {
  // Each case passes extra convert operators to render_receipt; the noisy case sets a seed, so the
  // image is the same on every run.
  const struct {
    const char* what;
    const char* convert;
  } cases[] = {{"sideways", "-rotate 90"},
               {"tilted", "-background white -rotate 3"},
               {"noisy", "-seed 7 -attenuate 0.6 +noise Gaussian"},
               {"small", "-resize 60%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = render_receipt(kReceiptText, c.convert);
    ASSERT_FALSE(png.empty());
    // Read in other_area_, which has no key, so the rules must find 550 cents and 7 % in every
    // variant.
    Reply r = read(store("foto.png", png, "image/png", kStranger, other_area_), kStranger, other_area_);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["art"], "ocr");
    EXPECT_EQ(r.json()["extraktion"]["brutto_cent"], 550);
    EXPECT_EQ(r.json()["extraktion"]["steuersatz"], 7.0);
  }
}

}  // namespace
}  // namespace velkor::testing
