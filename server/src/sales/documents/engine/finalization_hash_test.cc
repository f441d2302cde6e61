/*
 * Pins the hash text to a golden string, checks that the hash depends on that text and on the
 * previous hash, and checks that chains of hashed documents pass or break as expected.
 * sample_document and sample_items give a fixed document whose lines are stored out of position
 * order and use non-canonical decimals. chain_of_three links three copies the way finalisation
 * does, and each tampering case starts from a fresh chain.
 */
#include "sales/documents/engine/finalization_hash.h"

#include <gtest/gtest.h>

namespace velkor::sales::documents::engine {
namespace {

// Mixes in values the serialiser must escape or normalise: quotes in a name, a tab and a newline
// in the intro, the literal text "null" as outro, the rate "19.00", and a timestamp with
// microseconds and a +01:00 offset.
DocumentRow sample_document() {
  DocumentRow d;
  d.id = "7f0c5a2e-0001";
  d.workspace_id = "ws-1";
  d.doc_type = "invoice";
  d.status = "finalized";
  d.number = "RE-2026-0001";
  d.contact_id = "c-1";
  d.recipient = Json::parse(R"({"name":"Erika \"Eri\" Musterfrau","company":"Muster GmbH",
                                "address":{"zip":"10115","city":"Berlin","street":"Beispielstraße 1"}})");
  d.issuer = Json::parse(R"({"name":"Beispiel Werkstatt","tax_number":"12/345/67890"})");
  d.issue_date = CivilDate{2026, 3, 2};
  d.intro = "Zeile 1\nZeile 2\t→";
  d.outro = "null";
  d.total_net_cents = Cents(15947);
  d.total_tax_cents = Cents(1824);
  d.total_gross_cents = Cents(17771);
  // Group nets 5897 + 10050 = 15947 and taxes 1120 + 704 = 1824 match the totals, and 15947 + 1824
  // = 17771 is the gross.
  d.tax_groups = {{"standard", "19.00", Cents(5897), Cents(1120), std::nullopt},
                  {"reduced", "7", Cents(10050), Cents(704), std::nullopt}};
  d.legal_notes = {};
  d.finalized_at = "2026-03-02 10:15:30.123456+01:00";
  return d;
}

std::vector<ItemRow> sample_items() {
  // Leaves unit and discount at their defaults, which the golden text shows as "Stück" and 0.
  ItemRow b;
  b.id = "i-b";
  b.position = 1;
  b.description = "Material";
  b.quantity = "1.000";
  b.unit_price_net_cents = Cents(10050);
  b.tax_category = "reduced";
  b.line_net_cents = Cents(10050);
  ItemRow a;
  a.id = "i-a";
  a.position = 0;
  a.description = "Beratung";
  a.quantity = "2.5";
  a.unit = "Std.";
  // A negative price tests the "-" spelling of cents; 2.5 × -1999 = -4997.5, stored here as -4998.
  a.unit_price_net_cents = Cents(-1999);
  a.discount_percent = "0.0";
  a.tax_category = "standard";
  a.line_net_cents = Cents(-4998);
  return {b, a};  // stored order must not matter
}

// Expected output for the sample: recipient keys sorted, quantities 2.5 and 1, discount 0, rate
// 19, and finalized_at in UTC milliseconds; currency EUR and the empty custom_fields and design
// come from the row defaults.
constexpr const char* kGolden =
    "velkor-beleg 1\n"
    "id=\"7f0c5a2e-0001\"\n"
    "workspace_id=\"ws-1\"\n"
    "doc_type=\"invoice\"\n"
    "status=\"finalized\"\n"
    "number=\"RE-2026-0001\"\n"
    "contact_id=\"c-1\"\n"
    "company_id=null\n"
    "recipient={\"address\":{\"city\":\"Berlin\",\"street\":\"Beispielstraße 1\",\"zip\":\"10115\"},"
    "\"company\":\"Muster GmbH\",\"name\":\"Erika \\\"Eri\\\" Musterfrau\"}\n"
    "issuer={\"name\":\"Beispiel Werkstatt\",\"tax_number\":\"12/345/67890\"}\n"
    "issue_date=\"2026-03-02\"\n"
    "delivery_date=null\n"
    "due_date=null\n"
    "intro=\"Zeile 1\\nZeile 2\\t→\"\n"
    "outro=\"null\"\n"
    "payment_terms=null\n"
    "custom_fields={}\n"
    "design={}\n"
    "currency=\"EUR\"\n"
    "total_net_cents=15947\n"
    "total_tax_cents=1824\n"
    "total_gross_cents=17771\n"
    "tax_groups=[{\"net\":5897,\"note\":null,\"rate\":19,\"tax\":1120,\"tax_category\":\"standard\"},"
    "{\"net\":10050,\"note\":null,\"rate\":7,\"tax\":704,\"tax_category\":\"reduced\"}]\n"
    "legal_notes=[]\n"
    "finalized_at=\"2026-03-02T09:15:30.123Z\"\n"
    "items=2\n"
    "item.0.id=\"i-a\"\n"
    "item.0.position=0\n"
    "item.0.description=\"Beratung\"\n"
    "item.0.quantity=2.5\n"
    "item.0.unit=\"Std.\"\n"
    "item.0.unit_price_net_cents=-1999\n"
    "item.0.discount_percent=0\n"
    "item.0.tax_category=\"standard\"\n"
    "item.0.line_net_cents=-4998\n"
    "item.1.id=\"i-b\"\n"
    "item.1.position=1\n"
    "item.1.description=\"Material\"\n"
    "item.1.quantity=1\n"
    "item.1.unit=\"Stück\"\n"
    "item.1.unit_price_net_cents=10050\n"
    "item.1.discount_percent=0\n"
    "item.1.tax_category=\"reduced\"\n"
    "item.1.line_net_cents=10050\n";

TEST(FinalizationHash, SerialisationIsTheDocumentedText) {
  auto text = serialize_for_hash(sample_document(), sample_items());
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, kGolden);
}

TEST(FinalizationHash, HashIsSha256HexOfTextAndPreviousHash) {
  // Computed independently: printf '%s%s' "$golden" "$prev" | sha256sum
  EXPECT_EQ(*document_hash(sample_document(), sample_items(), std::nullopt),
            "c2ca866b92986e92b1ca5b356d544c4dad247d519c210be3245a2f3316201647");
  // Sixty-four 'a's as the predecessor give a different hash from no predecessor, so prev_hash is
  // part of the input.
  EXPECT_EQ(*document_hash(sample_document(), sample_items(), std::string(64, 'a')),
            "3ddcbb8c72ec63fcfd4bf13620e47569dc150b8ac1c2b19d340f0dc6b7499249");
}

// Each change is only another spelling of the same content: rate 19, a UTC timestamp, reordered
// JSON keys, and quantities "1" and "2.50" for the stored items b and a.
TEST(FinalizationHash, SameContentInOtherSpellingsHashesAlike) {
  DocumentRow d = sample_document();
  d.tax_groups[0].rate = "19";
  d.finalized_at = "2026-03-02T09:15:30.123Z";
  d.recipient = Json::parse(R"({"company":"Muster GmbH","name":"Erika \"Eri\" Musterfrau",
                                "address":{"street":"Beispielstraße 1","city":"Berlin","zip":"10115"}})");
  std::vector<ItemRow> items = sample_items();
  items[0].quantity = "1";
  items[1].quantity = "2.50";
  EXPECT_EQ(*document_hash(d, items, std::nullopt), *document_hash(sample_document(), sample_items(), std::nullopt));
}

// Each case alters one thing and must change the hash; the first two show that null, the empty
// text and the text "null" serialise differently.
TEST(FinalizationHash, EveryContentChangeChangesTheHash) {
  const std::string original = *document_hash(sample_document(), sample_items(), std::nullopt);
  struct Case {
    const char* name;
    void (*change)(DocumentRow&, std::vector<ItemRow>&);
  } cases[] = {
      {"null text vs \"null\"", [](DocumentRow& d, std::vector<ItemRow>&) { d.outro.reset(); }},
      {"empty vs null", [](DocumentRow& d, std::vector<ItemRow>&) { d.payment_terms = ""; }},
      {"recipient", [](DocumentRow& d, std::vector<ItemRow>&) { d.recipient["name"] = "Erika Musterfrau"; }},
      {"one cent", [](DocumentRow& d, std::vector<ItemRow>&) { d.total_gross_cents = Cents(17772); }},
      {"delivery date",
       [](DocumentRow& d, std::vector<ItemRow>&) {
         d.delivery_date = CivilDate{2026, 3, 1};
       }},
      {"legal note", [](DocumentRow& d, std::vector<ItemRow>&) { d.legal_notes = {"§ 19 UStG"}; }},
      {"line order", [](DocumentRow&, std::vector<ItemRow>& i) { std::swap(i[0].position, i[1].position); }},
      {"quantity", [](DocumentRow&, std::vector<ItemRow>& i) { i[1].quantity = "2.51"; }},
      {"line removed", [](DocumentRow&, std::vector<ItemRow>& i) { i.pop_back(); }},
      // A description cannot smuggle in a line of its own.
      {"injected line",
       [](DocumentRow&, std::vector<ItemRow>& i) { i[1].description = "Beratung\nitem.0.unit=\"Std.\""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRow d = sample_document();
    std::vector<ItemRow> items = sample_items();
    c.change(d, items);
    EXPECT_NE(*document_hash(d, items, std::nullopt), original);
  }
}

// items[0] is the stored line b with position 1, so the message names Position 2 even though b
// sorts as item 1.
TEST(FinalizationHash, UnreadableColumnsAreErrors) {
  DocumentRow d = sample_document();
  d.finalized_at = "gestern";
  EXPECT_EQ(serialize_for_hash(d, sample_items()).error().code, "timestamp_invalid");
  std::vector<ItemRow> items = sample_items();
  items[0].quantity = "1,5";
  EXPECT_EQ(serialize_for_hash(sample_document(), items).error().message,
            "Position 2: Die Menge ist keine gültige Zahl: „1,5“");
}

// Three finalised documents chained the way finalisation chains them.
std::vector<ChainLink> chain_of_three() {
  // Each document is hashed with the previous document's hash as prev_hash, and the first with
  // none, which matches check_chain's default anchor.
  std::vector<ChainLink> links;
  std::optional<std::string> prev;
  for (int n = 1; n <= 3; ++n) {
    ChainLink link{sample_document(), sample_items()};
    link.document.id = "doc-" + std::to_string(n);
    link.document.number = "RE-2026-000" + std::to_string(n);
    link.document.prev_hash = prev;
    link.document.hash = *document_hash(link.document, link.items, prev);
    prev = link.document.hash;
    links.push_back(std::move(link));
  }
  return links;
}

TEST(HashChain, IntactChainPasses) {
  const auto links = chain_of_three();
  ChainReport r = check_chain(links);
  EXPECT_TRUE(r.intact());
  EXPECT_EQ(r.checked, 3u);
  EXPECT_TRUE(check_chain({}).intact());
  // An excerpt starts from the hash of the document before it.
  const std::vector<ChainLink> excerpt(links.begin() + 1, links.end());
  EXPECT_TRUE(check_chain(excerpt, links[0].document.hash).intact());
  // Without the anchor, the excerpt's first link still points at document 1, which is not in the
  // list, so it is reported as broken.
  EXPECT_EQ(check_chain(excerpt).first_break->code, "link_broken");
}

TEST(HashChain, NamesTheFirstBrokenLink) {
  struct Case {
    const char* name;
    void (*tamper)(std::vector<ChainLink>&);
    size_t index;
    const char* code;
    const char* message;
  } cases[] = {
      {"changed amount", [](std::vector<ChainLink>& l) { l[1].document.total_gross_cents = Cents(1); }, 1,
       "content_changed",
       "Beleg RE-2026-0002 wurde nach dem Festschreiben verändert: Die Prüfsumme passt nicht mehr zu seinem "
       "Inhalt."},
      {"changed line", [](std::vector<ChainLink>& l) { l[2].items[0].description = "Anders"; }, 2, "content_changed",
       "Beleg RE-2026-0003 wurde nach dem Festschreiben verändert: Die Prüfsumme passt nicht mehr zu seinem "
       "Inhalt."},
      {"removed document", [](std::vector<ChainLink>& l) { l.erase(l.begin() + 1); }, 1, "link_broken",
       "Die Kette ist bei Beleg RE-2026-0003 unterbrochen: Er verweist nicht auf die Prüfsumme des vorherigen "
       "Belegs RE-2026-0001."},
      {"hash rewritten after a change",
       [](std::vector<ChainLink>& l) {
         // Rehashing document 1 after the edit lets it pass on its own, so the break shows at
         // document 2, whose prev_hash still holds the old hash.
         l[0].document.intro = "geändert";
         l[0].document.hash = *document_hash(l[0].document, l[0].items, std::nullopt);
       },
       1, "link_broken",
       "Die Kette ist bei Beleg RE-2026-0002 unterbrochen: Er verweist nicht auf die Prüfsumme des vorherigen "
       "Belegs RE-2026-0001."},
      {"missing hash", [](std::vector<ChainLink>& l) { l[0].document.hash.reset(); }, 0, "hash_missing",
       "Beleg RE-2026-0001 ist festgeschrieben, hat aber keine Prüfsumme."},
      {"first points elsewhere", [](std::vector<ChainLink>& l) { l[0].document.prev_hash = "ab"; }, 0, "link_broken",
       "Die Kette ist bei Beleg RE-2026-0001 unterbrochen: Er verweist auf einen Vorgänger, der nicht vor ihm in "
       "der Kette steht."},
      {"unreadable", [](std::vector<ChainLink>& l) { l[1].items[0].quantity = "x"; }, 1, "unreadable",
       "Beleg RE-2026-0002 lässt sich nicht prüfen: Position 2: Die Menge ist keine gültige Zahl: „x“"},
  };
  // In every case checked equals the break index, since every link before the tampered one is
  // still intact.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto links = chain_of_three();
    c.tamper(links);
    ChainReport r = check_chain(links);
    ASSERT_FALSE(r.intact());
    EXPECT_EQ(r.checked, c.index);
    EXPECT_EQ(r.first_break->index, c.index);
    // The index is applied after tampering, so for the removal case links[1] is already document
    // 3.
    EXPECT_EQ(r.first_break->document_id, links[c.index].document.id);
    EXPECT_EQ(r.first_break->code, c.code);
    EXPECT_EQ(r.first_break->message, c.message);
  }
}

}  // namespace
}  // namespace velkor::sales::documents::engine
