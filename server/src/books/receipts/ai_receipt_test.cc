/*
 * Tests both ends of the AI receipt exchange. ai_receipt_request builds the JSON request for the
 * extraction service from an area, a MIME type, base64 image data and OCR text.
 * ai_receipt_extraction turns the service's HTTP status and body into either a normalised
 * extraction or an error carrying a code and a user-facing message. The checks pin the request's
 * fixed settings, which out-of-range answers are dropped or clamped, and which message each kind
 * of failure carries.
 */
#include "books/receipts/ai_receipt.h"

#include <gtest/gtest.h>

namespace velkor::books::receipts {
namespace {

TEST(AiReceipt, RequestCarriesInstructionSchemaImageAndOcrText) {
  const Json r = ai_receipt_request("area-1", "image/png", "QUJD", "SUMME 5,50");
  EXPECT_EQ(r["module"], "expenses");
  EXPECT_EQ(r["task"], "extract");
  EXPECT_EQ(r["tier"], "smart");
  EXPECT_EQ(r["temperature"], 0);
  EXPECT_EQ(r["maxTokens"], 1024);
  EXPECT_EQ(r["system"], kReceiptSystemText);
  EXPECT_EQ(r["schema"]["required"], Json::array({"konfidenz"}));
  EXPECT_EQ(r["schema"]["additionalProperties"], false);
  // The content is expected to have three parts: index 1 is the image part and index 2 the text
  // part with the OCR text embedded in it. Passing empty image data leaves two parts, as the last
  // check shows.
  const Json& parts = r["messages"][0]["content"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1]["mimeType"], "image/png");
  EXPECT_EQ(parts[1]["data"], "QUJD");
  EXPECT_NE(parts[2]["text"].get<std::string>().find("SUMME 5,50"), std::string::npos);
  // A text-only model gets the OCR text alone.
  EXPECT_EQ(ai_receipt_request("area-1", "image/png", "", "SUMME").at("messages")[0]["content"].size(), 2u);
}

// Each field here probes one normalisation rule. A blank supplier becomes absent and the invoice
// number is trimmed. A date without zero padding is dropped. Fractional cents are rounded, so
// 1190.6 becomes 1191. An oversized tax amount and a rate of 119 are dropped, and konfidenz 1.7 is
// clamped to 1.0.
TEST(AiReceipt, AnswersAreNormalised) {
  const Json body{{"json",
                   {{"lieferant", "  "},
                    {"rechnungsnummer", " R-1 "},
                    {"datum", "2026-3-2"},
                    {"brutto_cent", 1190.6},
                    {"steuer_cent", 1e12},
                    {"steuersatz", 119},
                    {"kategorie_vorschlag", "Bürobedarf"},
                    {"konfidenz", 1.7}}},
                  {"model", "gpt-4o"},
                  {"cost_micro", 1234},
                  {"tokens_in", 900},
                  {"tokens_out", 60},
                  {"preis_geschaetzt", true}};
  auto e = ai_receipt_extraction(200, body);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->lieferant);
  EXPECT_EQ(e->rechnungsnummer, "R-1");
  EXPECT_FALSE(e->datum);
  EXPECT_EQ(e->brutto_cent, 1191);
  EXPECT_FALSE(e->steuer_cent);  // above ten million euros
  EXPECT_FALSE(e->steuersatz);   // outside 0–100
  EXPECT_EQ(e->konfidenz, 1.0);
  // quelle stays empty, and the service's cost fields pass through into kosten unchanged.
  EXPECT_TRUE(e->quelle.empty());
  ASSERT_TRUE(e->kosten);
  EXPECT_EQ(e->kosten->cost_micro, 1234);
  EXPECT_TRUE(e->kosten->preis_geschaetzt);

  // A copy of the body checks the lower bound of the confidence clamp (-3 becomes 0.0) and the
  // calendar check, using a day that does not exist in its month.
  Json negative = body;
  negative["json"]["konfidenz"] = -3;
  negative["json"]["datum"] = "2026-02-30";
  EXPECT_EQ(ai_receipt_extraction(200, negative)->konfidenz, 0.0);
  EXPECT_FALSE(ai_receipt_extraction(200, negative)->datum);
}

// Three failure paths are covered. A 200 response without a json object gets the generic
// nothing-recognised text. A refusal passes the service's own code and error text through. A 502
// with an empty body gets the no-answer text.
TEST(AiReceipt, FailuresCarryTheServiceText) {
  auto none = ai_receipt_extraction(200, Json{{"text", "kein json"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message,
            "Die KI konnte auf diesem Beleg nichts erkennen. Bitte die Werte von Hand eintragen.");
  auto refused = ai_receipt_extraction(409, Json{{"code", "no_key"}, {"error", "Kein Schlüssel."}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "no_key");
  EXPECT_EQ(refused.error().message, "Kein Schlüssel.");
  EXPECT_EQ(ai_receipt_extraction(502, Json()).error().message, "Die Beleg-Erkennung hat nicht geantwortet.");
}

}  // namespace
}  // namespace velkor::books::receipts
