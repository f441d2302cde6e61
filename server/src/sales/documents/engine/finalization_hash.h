// The fingerprint that fixes a finalised document in its chain, and the check of a
// chain. An auditor export and the chain check rebuild the text below from the
// stored rows, so its format is frozen: a change needs a new version line.
//
// Serialisation, UTF-8, every line ending in "\n" (LF), no other line breaks:
//   line 1     velkor-beleg 1
//   then       name=value, one line per field, in exactly this order:
//              id workspace_id doc_type status number contact_id company_id recipient
//              issuer issue_date delivery_date due_date intro outro payment_terms
//              custom_fields design currency total_net_cents total_tax_cents
//              total_gross_cents tax_groups legal_notes finalized_at
//   then       items=⟨count⟩, followed per line in `position` order (ties by id) by
//              item.⟨i⟩.⟨name⟩=value, i counting from 0, for: id position description
//              quantity unit unit_price_net_cents discount_percent tax_category
//              line_net_cents
// Every value is canonical JSON (platform/chain/canonical_json.h):
//   texts      JSON strings: only ", \ and control characters escaped (\n, \u001f …)
//   null       an empty optional is null (the string "null" stays "\"null\"")
//   cents      integers in decimal, "-" for negatives ("-1999")
//   decimals   quantity, discount, rate as JSON numbers in canonical spelling
//              (number_text.h): "1.5", "19", never "1.50", "1e1" or "-0"
//   dates      strings "YYYY-MM-DD"; finalized_at the string of normalize_timestamp
//              (UTC, milliseconds: "2026-03-01T10:15:30.123Z")
//   JSON cols  recipient, issuer, custom_fields, design: canonical JSON, keys in byte
//              order; legal_notes an array of strings; tax_groups an array of objects
//              {"net","note","rate","tax","tax_category"} with rate a canonical decimal
// Not covered: hash, prev_hash (chained below), created_at, dunning_level and the
// derived columns (payments, effective status, cancellation marks), which change
// after finalisation without touching the document.
//
// hash = lower-case hex SHA-256 over serialisation + prev_hash, where prev_hash is
// the hash of the previous finalised document of the area's chain and the empty text
// for the first one (stored as null): the rule of every chain (platform/chain/chain.h),
// whose head for documents is the table document_chains. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "sales/documents/engine/records.h"

namespace velkor::sales::documents::engine {

// The text above. Errors: "number_invalid" for a decimal column that is no number,
// "timestamp_invalid" for a finalized_at that is no timestamp.
Result<std::string> serialize_for_hash(const DocumentRow& document, std::span<const ItemRow> items);

// SHA-256 hex of serialize_for_hash(document, items) + prev_hash (empty for none).
// The document's own hash and prev_hash fields are ignored.
Result<std::string> document_hash(const DocumentRow& document, std::span<const ItemRow> items,
                                  const std::optional<std::string>& prev_hash);

struct ChainLink {
  DocumentRow document;
  std::vector<ItemRow> items;
};

struct ChainBreak {
  size_t index = 0;  // position in the list handed in
  std::string document_id;
  std::string code;     // "hash_missing", "content_changed", "link_broken", "unreadable"
  std::string message;  // German, names the document by number
};

struct ChainReport {
  size_t checked = 0;  // links found intact before the break (all when intact)
  std::optional<ChainBreak> first_break;
  bool intact() const { return !first_break; }
};

// Walks the links in the given order (the chain's order): each stored hash must equal
// the recomputed one and each prev_hash the stored hash of the link before. The first
// link must point to `anchor` — empty for a chain that starts here, or the hash of the
// last document before an excerpt. Reports the first broken link; later links are not
// judged. An empty list is intact. Never fails: an unreadable link is a break.
ChainReport check_chain(std::span<const ChainLink> links, const std::optional<std::string>& anchor = std::nullopt);

}  // namespace velkor::sales::documents::engine
