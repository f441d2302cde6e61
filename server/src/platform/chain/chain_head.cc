/*
 * Creates a chain's head row if it is missing, then reads and locks it; after a link is written,
 * moves the head forward to that link. Both steps run in the caller's write transaction.
 */
#include "platform/chain/chain_head.h"

#include "platform/db/values.h"

namespace velkor::chain {

Result<Head> lock_head(db::Session& s, const HeadTable& t, const std::string& key) {
  const std::string table(t.table), column(t.key_column);
  // The row is inserted first so that the locking SELECT also finds a row for a chain that has no
  // links yet. ON CONFLICT DO NOTHING leaves an existing row untouched.
  auto made =
      s.query("INSERT INTO " + table + " (" + column + ", last_seq) VALUES (?1, 0) ON CONFLICT DO NOTHING", {key});
  if (!made) return made.error();
  auto r = s.query("SELECT last_seq, last_hash FROM " + table + " WHERE " + column + " = ?1" + s.dialect().for_update(),
                   {key});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Die Belegkette dieses Bereichs ließ sich nicht lesen.");
  return Head{db::int_of(r->rows[0][0]), db::optional_text(r->rows[0][1])};
}

Status advance_head(db::Session& s, const HeadTable& t, const std::string& key, int64_t seq, const std::string& hash) {
  auto r = s.query("UPDATE " + std::string(t.table) + " SET last_seq = ?2, last_hash = ?3 WHERE " +
                       std::string(t.key_column) + " = ?1",
                   {key, seq, hash});
  if (!r) return r.error();
  return ok_status();
}

}  // namespace velkor::chain
