// The head of a hash chain in the database (chain.h): one row per chain with the last
// link's sequence number and hash. Writing a link locks the head row until commit, so
// that concurrent writers of one chain wait for each other: sequence numbers stay
// gapless and every link points at the link before. Plain functions over the caller's
// write transaction; thread-safe as long as each session has one user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::chain {

// Where a kind of record keeps its chain heads: a table with a key column (one row per
// chain) and the columns last_seq (bigint, 0 for an empty chain) and last_hash (text,
// null for an empty chain). Names are constants of the code, never input.
struct HeadTable {
  std::string_view table;
  std::string_view key_column;
};

struct Head {
  int64_t last_seq = 0;                  // 0 while the chain is empty
  std::optional<std::string> last_hash;  // the prev_hash of the next link
  int64_t next_seq() const { return last_seq + 1; }
};

// Makes the chain's head row when it is missing and locks it until commit. Errors: the
// database's, or "P0001" when the row cannot be read back.
Result<Head> lock_head(db::Session& s, const HeadTable& table, const std::string& key);

// Moves the locked head to the link just written.
Status advance_head(db::Session& s, const HeadTable& table, const std::string& key, int64_t seq,
                    const std::string& hash);

}  // namespace velkor::chain
