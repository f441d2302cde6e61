// Printed documents over HTTP: the PDF/A-3 of a finalised invoice carries its
// e-invoice and passes the EN 16931 rules and the PDF/A structure checks, a draft's
// PDF carries none, the bare XML is XRechnung, other kinds have no e-invoice, people
// without the documents right see nothing, the preview answers pages and the design
// in force, layouts land on the company's or the area's level, and an issued document
// keeps the look it was issued with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include "common/encoding.h"
#include "common/source_dir.h"
#include "server/tests/documents_fixture.h"

namespace velkor::testing {
namespace {

// Tests the HTTP functions that render documents: the PDF of a finalised invoice with its embedded
// factur-x.xml, the bare e-invoice XML, the page preview and layouts saved at company or area
// level. The fixture extends Documents, whose shared server_ and helpers for drafting, finalising,
// REST and RPC calls it uses, and adds function, which posts JSON to a named endpoint under
// /functions/v1. Results are judged outside the server: qpdf extracts the embedded XML, the
// scripts under tools/einvoice check PDF/A structure and the rules, pdftotext gives the page text,
// and pdftoppm with zbarimg reads the payment code. Each file helper first writes its bytes into
// the server's data directory, so a name reused within one test overwrites the earlier file.
class DocumentOutput : public Documents {
 protected:
  // Posts the body as JSON, with an explicit Content-Type header, to the named endpoint under
  // /functions/v1 as the given user.
  static Reply function(const std::string& user, const std::string& name, const Json& body) {
    return server_->call("POST", "/functions/v1/" + name, user, body.dump(), {{"Content-Type", "application/json"}});
  }
  static std::string finalised_invoice() {
    // Two lines in different tax categories make the invoice mixed-rate; the first description
    // holds non-ASCII letters and an ampersand, which the embedded XML has to escape.
    std::string id = draft("invoice", {{"Beratung Łódź & Söhne", 2.5, 10000, "standard"}, {"Buch", 1, 1999, "reduced"}},
                           {{"delivery_date", "2026-12-01"}});
    // The status is checked only with EXPECT, so after a failed finalisation the id of a draft is
    // still returned and the caller's later assertions fail instead.
    Reply done = finalize(id);
    EXPECT_EQ(done.status, 200) << done.body;
    return id;
  }
  // The attached factur-x.xml, or "" when there is none.
  static std::string attached_invoice(const std::string& pdf) {
    QPDF doc;
    // qpdf parses the PDF straight from memory; the name given only labels the input in qpdf's
    // messages.
    doc.processMemoryFile("beleg.pdf", pdf.data(), pdf.size());
    // The name is looked up in the document's embedded files; an empty pointer means no such
    // attachment, which turns into the empty string below.
    auto spec = QPDFEmbeddedFileDocumentHelper(doc).getEmbeddedFile("factur-x.xml");
    if (!spec) return {};
    // qpdf_dl_all removes every stream filter, so the buffer holds the plain XML rather than its
    // compressed form.
    auto data = spec->getEmbeddedFileStream().getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  // Runs one of the outside checkers in tools/einvoice on a file.
  static int check(const std::string& tool, const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::path(server_->data_dir()) / name;
    // The checkers read a file, so the bytes are written first; the temporary ofstream is flushed
    // and closed at the end of this statement, before the command runs.
    std::ofstream(path, std::ios::binary) << bytes;
    // The path is single-quoted for the shell, and the checker's standard output goes to standard
    // error so its report shows in the test log.
    const std::string command =
        std::string(velkor::testing::source_dir()) + "/tools/einvoice/" + tool + " '" + path.string() + "' >&2";
    // std::system returns the shell's status; the tests count only zero as a pass, any other value
    // as a failure whatever its encoding.
    return std::system(command.c_str());
  }
  // What a command prints on standard output.
  static std::string output_of(const std::string& command) {
    std::string out;
    // If popen fails nothing is read and the result is empty, the same as for a command that
    // printed nothing.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      // Output is read in 4 KiB chunks until fread returns zero at its end; the exit status pclose
      // returns is not looked at.
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
  // The text of a PDF's pages, and what a QR reader finds on its first page.
  static std::string pdf_text(const std::string& name, const std::string& pdf) {
    const auto path = std::filesystem::path(server_->data_dir()) / name;
    std::ofstream(path, std::ios::binary) << pdf;
    // -layout keeps each line's columns in place, so a label and its value stay on one line, and -
    // sends the text to standard output.
    return output_of("pdftotext -layout '" + path.string() + "' -");
  }
  static std::string scanned_code(const std::string& name, const std::string& pdf) {
    const auto dir = std::filesystem::path(server_->data_dir());
    std::ofstream(dir / name, std::ios::binary) << pdf;
    // With -singlefile pdftoppm adds only .png to this base name, without a page number, which the
    // zbarimg path below relies on.
    const std::string png = (dir / (name + "-seite")).string();
    // Renders the first page only, at 200 dpi; what the command prints is discarded.
    output_of("pdftoppm -r 200 -f 1 -l 1 -png -singlefile '" + (dir / name).string() + "' '" + png + "'");
    // --raw prints just the decoded payload and -Sbinary keeps its bytes undecoded; when no code
    // is found nothing is printed, so the result is empty.
    return output_of("zbarimg --quiet --raw -Sbinary '" + png + ".png' 2>/dev/null");
  }
};

TEST_F(DocumentOutput, AFinalisedInvoiceIsAPdfA3WithItsEInvoiceThatPassesTheRules) {
  const std::string id = finalised_invoice();
  const std::string number = view(id)["number"].get<std::string>();
  // The owner holds the documents right; the reply must be a PDF offered for download under the
  // invoice's number.
  Reply pdf = function(kOwner, "beleg-pdf", {{"document_id", id}});
  ASSERT_EQ(pdf.status, 200) << pdf.body;
  EXPECT_EQ(pdf.headers["content-type"], "application/pdf");
  EXPECT_NE(pdf.headers["content-disposition"].find(number + ".pdf"), std::string::npos);
  // rfind from position 0 can only match at the start, so this checks that the body begins with
  // the PDF header.
  ASSERT_EQ(pdf.body.rfind("%PDF-", 0), 0u);
  const std::string xml = attached_invoice(pdf.body);
  // The embedded XML must carry the number the document got at finalisation; on failure its first
  // 600 characters are printed.
  EXPECT_NE(xml.find("<ram:ID>" + number + "</ram:ID>"), std::string::npos) << xml.substr(0, 600);
  EXPECT_EQ(check("check-pdfa3", "rechnung.pdf", pdf.body), 0);
  // The rules checker gets the whole PDF here and the bare XML below, so both forms of the
  // e-invoice face the same rules.
  EXPECT_EQ(check("check-cii", "rechnung-im-pdf.pdf", pdf.body), 0);

  Reply bare = function(kOwner, "beleg-xml", {{"document_id", id}});
  ASSERT_EQ(bare.status, 200) << bare.body;
  // A prefix match, so a charset parameter after the media type is accepted.
  EXPECT_EQ(bare.headers["content-type"].rfind("application/xml", 0), 0u);
  // The guideline identifier inside the XML names the XRechnung profile.
  EXPECT_NE(bare.body.find("xrechnung_3.0"), std::string::npos);
  EXPECT_EQ(check("check-cii", "rechnung.xml", bare.body), 0);
}

TEST_F(DocumentOutput, AMixedRateInvoiceShowsEachRateAndAPaymentCodeUntilItIsPaid) {
  const std::string company =
      "{\"name\":\"Nordlicht GmbH\",\"street\":\"Kai 1\",\"zip\":\"20457\",\"city\":\"Hamburg\",\"country\":\"DE\","
      "\"vat_id\":\"DE123456704\",\"register_number\":\"HRB 1\",\"representatives\":\"Ada Nord\",\"seat\":\"Hamburg\"";
  // The company JSON in company is kept without its closing brace: this update appends bank
  // details and the brace, and the update at the end of the test appends only the brace, restoring
  // the record without them.
  sql("UPDATE unternehmen SET company = '" + company +
      ",\"iban\":\"DE89 3704 0044 0532 0130 00\",\"bic\":\"COBADEFFXXX\"}' WHERE id = '" + company_ + "'");
  const std::string id = finalised_invoice();
  const Json d = view(id);
  const std::string number = d["number"].get<std::string>();
  Reply pdf = function(kOwner, "beleg-pdf", {{"document_id", id}});
  ASSERT_EQ(pdf.status, 200) << pdf.body;
  const std::string text = pdf_text("gemischt.pdf", pdf.body);
  // The labels prove one net row and one tax row per rate, the table headings, and the legal
  // footer naming the seat.
  for (const char* expected : {"Netto 19 %", "Netto 7 %", "zzgl. 19 % USt", "zzgl. 7 % USt", "Rechnungsnr.",
                               "Einzelpreis", "Sitz der Gesellschaft: Hamburg"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The number stands once in the head and once as the transfer reference.
  size_t times = 0;
  // Searching again from at + 1 counts every occurrence of the number in the page text.
  for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) ++times;
  EXPECT_EQ(times, 2u) << text;

  const std::string scanned = scanned_code("gemischt.pdf", pdf.body);
  const std::string cents = std::to_string(d["total_gross_cents"].get<int64_t>());
  // Turns the gross cents into the code's amount: a gross of 31889 cents, as these two lines give,
  // makes cents "31889" and amount "EUR318.89"; it needs a total of at least three digits.
  const std::string amount = "EUR" + cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
  // One field per line; the IBAN appears without the spaces stored for the company, the amount is
  // the full gross since nothing is paid yet, two fields stay empty and the invoice number closes
  // the code as transfer text.
  EXPECT_EQ(scanned,
            "BCD\n002\n1\nSCT\nCOBADEFFXXX\nNordlicht GmbH\nDE89370400440532013000\n" + amount + "\n\n\n" + number)
      << scanned;
  // The page with the code still passes the PDF/A structure check.
  EXPECT_EQ(check("check-pdfa3", "gemischt-a3.pdf", pdf.body), 0);

  // A payment of the whole gross leaves nothing open, so a fresh rendering must carry no code.
  ASSERT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_},
                    {"document_id", id},
                    {"amount_cents", d["total_gross_cents"]},
                    {"paid_on", "2026-12-02"}})
                .status,
            201);
  Reply paid = function(kOwner, "beleg-pdf", {{"document_id", id}});
  EXPECT_EQ(scanned_code("bezahlt.pdf", paid.body), "");  // nothing left to pay: no code

  Reply c = rpc(kOwner, "cancel_document", {{"p_document_id", id}});
  ASSERT_EQ(c.status, 200) << c.body;
  // The cancellation is a document of its own, rendered by the id in the cancel reply.
  Reply storno = function(kOwner, "beleg-pdf", {{"document_id", c.json()["id"]}});
  ASSERT_EQ(storno.status, 200) << storno.body;
  const std::string storno_text = pdf_text("storno.pdf", storno.body);
  EXPECT_NE(storno_text.find("Storno zu"), std::string::npos) << storno_text;
  EXPECT_NE(storno_text.find(number), std::string::npos) << storno_text;
  // The cancellation names the cancelled invoice's number but shows no due date, no transfer
  // reference and no payment code.
  EXPECT_EQ(storno_text.find("Fällig"), std::string::npos) << storno_text;
  EXPECT_EQ(storno_text.find("Verwendungszweck"), std::string::npos) << storno_text;
  EXPECT_EQ(scanned_code("storno.pdf", storno.body), "");
  sql("UPDATE unternehmen SET company = '" + company + "}' WHERE id = '" + company_ + "'");
}

TEST_F(DocumentOutput, OwnFieldsStillPrintAfterTheirDefinitionIsGone) {
  // Defines a field labelled Projekt for invoices in the area.
  Reply field =
      insert(kOwner, "document_fields",
             {{"workspace_id", area_}, {"doc_type", "invoice"}, {"key", "projekt"}, {"label", "Projekt"}, {"sort", 0}});
  ASSERT_EQ(field.status, 201) << field.body;
  // projekt has a definition and termine has none; termine holds a list of ISO dates, printed in
  // German date form.
  const std::string id =
      draft("invoice", {{"Leistung", 1, 10000, "standard"}},
            {{"custom_fields", {{"projekt", "Hafenkran"}, {"termine", {"2026-11-02", "2026-11-09"}}}}});
  ASSERT_EQ(finalize(id).status, 200);
  // Each call renders the current state anew and overwrites felder.pdf before its text is
  // extracted.
  const auto printed = [&] {
    return pdf_text("felder.pdf", function(kOwner, "beleg-pdf", {{"document_id", id}}).body);
  };
  const std::string before = printed();
  EXPECT_NE(before.find("Projekt"), std::string::npos) << before;
  EXPECT_NE(before.find("02.11.2026, 09.11.2026"), std::string::npos) << before;  // no definition: key as label
  // Any 2xx status counts as the definition being deleted.
  ASSERT_EQ(remove(kOwner, "document_fields", field.json().at(0)["id"].get<std::string>()).status / 100, 2);
  const std::string after = printed();
  EXPECT_NE(after.find("Hafenkran"), std::string::npos) << after;
  // With the definition gone the stored value still prints, now with its raw key as label.
  EXPECT_NE(after.find("projekt"), std::string::npos) << after;
}

TEST_F(DocumentOutput, DraftsAndOtherKindsCarryNoEInvoiceAndStrangersSeeNothing) {
  // The invoice stays a draft: its PDF exists without an e-invoice, and the XML endpoint refuses
  // with a hint to finalise first.
  const std::string invoice = draft("invoice", {{"Beratung", 1, 10000, "standard"}});
  Reply pdf = function(kOwner, "beleg-pdf", {{"document_id", invoice}});
  ASSERT_EQ(pdf.status, 200) << pdf.body;
  EXPECT_EQ(attached_invoice(pdf.body), "");
  Reply xml = function(kOwner, "beleg-xml", {{"document_id", invoice}});
  EXPECT_EQ(xml.status, 422);
  EXPECT_NE(xml.json().value("error", "").find("Finalisieren"), std::string::npos) << xml.body;

  // A finalised quote is no tax document, so its PDF has no attachment and its XML is refused.
  const std::string quote = draft("quote", {{"Angebot", 1, 10000, "standard"}});
  ASSERT_EQ(finalize(quote).status, 200);
  Reply quote_pdf = function(kOwner, "beleg-pdf", {{"document_id", quote}});
  ASSERT_EQ(quote_pdf.status, 200);
  EXPECT_EQ(attached_invoice(quote_pdf.body), "");
  Reply quote_xml = function(kOwner, "beleg-xml", {{"document_id", quote}});
  EXPECT_EQ(quote_xml.status, 422);
  EXPECT_NE(quote_xml.json().value("error", "").find("ist kein Steuerdokument"), std::string::npos) << quote_xml.body;

  // For all three endpoints a user without the documents right gets the message that the document
  // no longer exists, rather than a rights error.
  for (const char* name : {"beleg-pdf", "beleg-xml", "beleg-vorschau"}) {
    Reply refused = function(kNoInvoices, name, {{"document_id", invoice}});
    EXPECT_EQ(refused.status, 422) << name;
    EXPECT_EQ(refused.json().value("error", ""), "Diesen Beleg gibt es nicht mehr.") << name;
  }
  // A body without document_id is refused with 422 as well.
  EXPECT_EQ(function(kOwner, "beleg-pdf", Json::object()).status, 422);
}

TEST_F(DocumentOutput, ThePreviewAnswersPagesAndTheDesignInForce) {
  const std::string id = draft("invoice", {{"Beratung", 1, 10000, "standard"}});
  // The design sent with the request applies to the draft's preview without being saved.
  Reply preview = function(kOwner, "beleg-vorschau", {{"document_id", id}, {"design", {{"marginX", 40}}}});
  ASSERT_EQ(preview.status, 200) << preview.body.substr(0, 300);
  Json answer = preview.json();
  ASSERT_EQ(answer["seiten"].size(), 1u);
  // Each page arrives as a Base64 PNG; on bad input base64_decode yields an empty result, which
  // the assertion catches.
  auto png = base64_decode(answer["seiten"][0].get<std::string>());
  ASSERT_TRUE(png);
  // Bytes 1 to 3 of every PNG signature spell PNG.
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_TRUE(answer["entwurf"].get<bool>());
  EXPECT_EQ(answer["design"]["marginX"], 40) << "the panel's unsaved design counts for a draft";
  // basis is the stored design without the unsaved change, so it lacks marginX.
  EXPECT_FALSE(answer["basis"].contains("marginX"));

  // skala sets the pixels per point of the rendering.
  Reply sharp = function(kOwner, "beleg-vorschau", {{"document_id", id}, {"skala", 3}});
  ASSERT_EQ(sharp.status, 200);
  auto sharp_png = base64_decode(sharp.json()["seiten"][0].get<std::string>());
  // More than 24 bytes guarantees that the width bytes read below exist.
  ASSERT_TRUE(sharp_png && sharp_png->size() > 24);
  // The PNG header holds the width big-endian at byte 16: A4 at 3 px per pt is 1786 px wide.
  const auto* b = reinterpret_cast<const unsigned char*>(sharp_png->data());
  // The four bytes are shifted into one int, most significant first.
  EXPECT_EQ((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19], 1786);

  // A sample preview needs no document, only area and kind; a user without the right gets 403
  // here, unlike the 422 of requests by document.
  Reply sample = function(kOwner, "beleg-vorschau", {{"muster", true}, {"workspace_id", area_}, {"doc_type", "quote"}});
  ASSERT_EQ(sample.status, 200) << sample.body.substr(0, 300);
  EXPECT_EQ(sample.json()["seiten"].size(), 1u);
  EXPECT_EQ(function(kNoInvoices, "beleg-vorschau", {{"muster", true}, {"workspace_id", area_}, {"doc_type", "quote"}})
                .status,
            403);
}

TEST_F(DocumentOutput, LayoutsLandOnTheCompanyOrTheAreaAndFinalisedDocumentsKeepTheirLook) {
  const std::string draft_id = draft("credit_note", {{"Gutschrift", 1, 5000, "standard"}});
  // While the area uses the company's letterhead the layout is stored on the company level,
  // answered as ebene unternehmen.
  Reply company_level =
      rpc(kOwner, "dokument_layout_speichern",
          {{"p_workspace_id", area_}, {"p_doc_type", "credit_note"}, {"p_design", {{"baseSize", 12}}}});
  ASSERT_EQ(company_level.status, 200) << company_level.body;
  EXPECT_EQ(company_level.json()["ebene"], "unternehmen");
  // A member may not save layouts.
  EXPECT_EQ(rpc(kMember, "dokument_layout_speichern",
                {{"p_workspace_id", area_}, {"p_doc_type", "credit_note"}, {"p_design", Json::object()}})
                .status,
            403);
  // The draft's preview already uses the new company layout.
  Json design = function(kOwner, "beleg-vorschau", {{"document_id", draft_id}}).json()["design"];
  EXPECT_EQ(design["baseSize"], 12);

  // With its own letterhead the area's layout of the kind lies on top.
  ASSERT_EQ(
      rpc(kOwner, "einstellungen_speichern",
          {{"p_workspace_id", area_}, {"p_bereich", {{"beleg_ebene", "bereich"}}}, {"p_unternehmen", Json::object()}})
          .status,
      200);
  // After beleg_ebene was switched to bereich the same call stores the area's layout, which wins
  // over the company's for this draft.
  Reply area_level = rpc(kOwner, "dokument_layout_speichern",
                         {{"p_workspace_id", area_}, {"p_doc_type", "credit_note"}, {"p_design", {{"baseSize", 13}}}});
  ASSERT_EQ(area_level.status, 200) << area_level.body;
  EXPECT_EQ(area_level.json()["ebene"], "bereich");
  EXPECT_EQ(function(kOwner, "beleg-vorschau", {{"document_id", draft_id}}).json()["design"]["baseSize"], 13);
  // Both layouts, company and area, stay stored under the company.
  EXPECT_EQ(get(kOwner, "document_layouts?select=ebene&unternehmen_id=eq." + company_).size(), 2u);
  // Layouts are written only through the procedure; a direct insert gets a 4xx status.
  EXPECT_EQ(insert(kOwner, "document_layouts",
                   {{"workspace_id", area_}, {"doc_type", "invoice"}, {"design", Json::object()}, {"ebene", "bereich"}})
                    .status /
                100,
            4);

  // Sets the accent of the area's default design before the document is finalised.
  ASSERT_EQ(rpc(kOwner, "beleg_design_als_standard", {{"p_workspace_id", area_}, {"p_design", {{"accent", "#112233"}}}})
                .status,
            200);
  // Finalising fixes the design in force, baseSize 13 and this accent, to the document.
  ASSERT_EQ(finalize(draft_id).status, 200);
  // The issued document keeps the look it was issued with; later layouts do not reach it.
  ASSERT_EQ(rpc(kOwner, "dokument_layout_speichern",
                {{"p_workspace_id", area_}, {"p_doc_type", "credit_note"}, {"p_design", {{"baseSize", 9}}}})
                .status,
            200);
  // A later layout with baseSize 9 does not reach the finalised document, and entwurf is now
  // false.
  Json finalised = function(kOwner, "beleg-vorschau", {{"document_id", draft_id}}).json();
  EXPECT_EQ(finalised["design"]["baseSize"], 13);
  EXPECT_EQ(finalised["akzent"], "#112233");
  EXPECT_FALSE(finalised["entwurf"].get<bool>());
  // Puts the area back on the company level that was in force before this test.
  ASSERT_EQ(rpc(kOwner, "einstellungen_speichern",
                {{"p_workspace_id", area_},
                 {"p_bereich", {{"beleg_ebene", "unternehmen"}}},
                 {"p_unternehmen", Json::object()}})
                .status,
            200);
}

}  // namespace
}  // namespace velkor::testing
