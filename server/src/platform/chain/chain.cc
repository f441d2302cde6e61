/*
 * Builds canonical text for chained records and verifies a stored chain. CanonicalText accumulates
 * the lines, and link_hash fingerprints a text together with the previous hash. check walks the
 * links in order, carrying the expected previous hash and label forward, and the first failing
 * test ends the walk with a Break in the report.
 */
#include "platform/chain/chain.h"

#include "common/crypto.h"
#include "common/encoding.h"

namespace velkor::chain {

CanonicalText::CanonicalText(std::string_view format_line) { text_.append(format_line).append("\n"); }

void CanonicalText::field(std::string_view name, std::string_view value) {
  // Values are appended unescaped, so the caller must supply canonical ones without raw line
  // breaks, or one field would read as two lines.
  text_.append(name).append("=").append(value).append("\n");
}

std::string link_hash(std::string_view canonical_text, const std::optional<std::string>& prev_hash) {
  // prev_hash is appended straight after the text. No prev_hash hashes the same as an empty one,
  // so the first link hashes its text alone.
  return hex_encode(sha256(std::string(canonical_text) + prev_hash.value_or("")));
}

Report check(std::span<const Link> links, const std::optional<std::string>& anchor) {
  Report report;
  // Without an anchor, the first link must have no prev_hash or an empty one, since both read as
  // the empty text.
  std::string expected_prev = anchor.value_or("");
  std::string previous_label;
  for (size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    // Records the break at index i and returns the report, whose checked count equals the number
    // of links before it.
    auto broken = [&](std::string code, std::string message) {
      report.first_break = Break{i, link.id, std::move(code), std::move(message)};
      return report;
    };
    const std::string& label = link.label;
    if (!link.hash || link.hash->empty())
      return broken("hash_missing", "Beleg " + label + " ist festgeschrieben, hat aber keine Prüfsumme.");
    const std::string stored_prev = link.prev_hash.value_or("");
    // The message names the previous record, except at the first link, where the mismatch is with
    // the anchor.
    if (stored_prev != expected_prev) {
      return broken("link_broken", previous_label.empty() ? "Die Kette ist bei Beleg " + label +
                                                                " unterbrochen: Er verweist auf einen Vorgänger, "
                                                                "der nicht vor ihm in der Kette steht."
                                                          : "Die Kette ist bei Beleg " + label +
                                                                " unterbrochen: Er verweist nicht auf die "
                                                                "Prüfsumme des vorherigen Belegs " +
                                                                previous_label + ".");
    }
    auto text = link.canonical_text();
    if (!text) return broken("unreadable", "Beleg " + label + " lässt sich nicht prüfen: " + text.error().message);
    // The hash is recomputed with the stored prev_hash, which was just shown to equal the expected
    // one.
    if (link_hash(*text, link.prev_hash) != *link.hash)
      return broken("content_changed", "Beleg " + label +
                                           " wurde nach dem Festschreiben verändert: Die "
                                           "Prüfsumme passt nicht mehr zu seinem Inhalt.");
    // Only a fully checked link becomes the predecessor for the next one.
    expected_prev = *link.hash;
    previous_label = label;
    ++report.checked;
  }
  return report;
}

}  // namespace velkor::chain
