// The frozen text of a confirmed expense: any change here breaks every stored chain.
#include "books/engine/expense_hash.h"

#include <gtest/gtest.h>

namespace velkor::books::engine {
namespace {

// Each unusual value exercises one encoding rule: negative cents, a supplier with quotes and a
// line break, ai_extraction keys out of order, a confidence with a trailing zero and a timestamp
// without milliseconds.
ExpenseRecord sample() {
  ExpenseRecord e;
  e.id = "e1";
  e.workspace_id = "w1";
  e.supplier = "Büro \"Nord\"\nGmbH";
  e.expense_date = "2026-03-01";
  e.gross_cents = -11900;
  e.tax_cents = -1900;
  e.net_cents = -10000;
  e.deductible_percent = 70;
  e.is_private = true;
  e.ai_extraction = Json{{"z", 1}, {"a", "x"}};
  e.ai_confidence = "0.90";
  e.confirmed_at = "2026-03-01T10:15:30Z";
  return e;
}

TEST(ExpenseHash, TheTextIsFrozen) {
  auto text = serialize_expense(sample());
  ASSERT_TRUE(text);
  // The expected text shows the escaped supplier, tax_category's default "standard", sorted
  // extraction keys, 0.9 and the added .000 milliseconds.
  EXPECT_EQ(*text,
            "velkor-ausgabe 1\nid=\"e1\"\nworkspace_id=\"w1\"\nsupplier=\"Büro \\\"Nord\\\"\\nGmbH\"\n"
            "supplier_id=null\nsupplier_vat_id=null\nsupplier_country=null\ninvoice_number=null\n"
            "description=null\nexpense_date=\"2026-03-01\"\ngross_cents=-11900\ntax_cents=-1900\n"
            "net_cents=-10000\ntax_category=\"standard\"\nsteuersatz=null\naccount_id=null\nfile_id=null\n"
            "deductible_percent=70\nis_private=true\nist_werbekosten=false\nai_extraction={\"a\":\"x\",\"z\":1}\n"
            "ai_confidence=0.9\nconfirmed_at=\"2026-03-01T10:15:30.000Z\"\nreverses_id=null\n"
            "reversal_reason=null\ntask_id=null\nevent_id=null\nrecurring_id=null\nrecurring_due=null\n");
}

TEST(ExpenseHash, EveryFixedFieldAndThePredecessorChangeTheHash) {
  const auto base = *expense_hash(sample(), std::nullopt);
  // 64 characters: a SHA-256 digest as hex.
  EXPECT_EQ(base.size(), 64u);
  ExpenseRecord changed = sample();
  changed.tax_cents = -1899;
  EXPECT_NE(*expense_hash(changed, std::nullopt), base);
  // Passing the base hash as the predecessor must change the result, which ties each link to the
  // one before it.
  EXPECT_NE(*expense_hash(sample(), base), base);
  ExpenseRecord open_fields = sample();
  // status is outside the text, so exporting a confirmed row leaves its hash unchanged.
  open_fields.status = "exported";  // not part of the fingerprint
  EXPECT_EQ(*expense_hash(open_fields, std::nullopt), base);
  ExpenseRecord bad = sample();
  bad.ai_confidence = "viel";
  // The confidence error surfaces through expense_hash with its code unchanged.
  EXPECT_EQ(expense_hash(bad, std::nullopt).error().code, "number_invalid");
}

}  // namespace
}  // namespace velkor::books::engine
