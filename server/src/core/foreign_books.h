// Error books of other installations. A watched installation hands out read-only book
// keys (`velkor-server fehlerbuch-schluessel NAME`; only the hash is kept, revocable);
// its function fehlerbuch-export answers the book's own fields for such a key — no
// area, company or reporter. The watcher lists name, address and key per installation
// in ⟨data⟩/fehlerbuecher.json (mode 0600); its collector (function fehler-sammeln)
// copies each book into diagnose_fremd and records the run in diagnose_sammler.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "platform/db/database.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

struct WatchedBook {
  std::string name;
  std::string address;  // base address of the installation, http(s)://host[:port]
  std::string key;
};

// The watch list of a data directory: empty when the file is missing. Errors with a
// German message for a malformed file or one readable by others.
Result<std::vector<WatchedBook>> read_watch_list(const std::string& data_dir);

// Upserts one installation's entries: new ones as `neu`; a `behoben` entry whose count
// grew there is `neu` again; the foreign status is kept beside ours. Rows written.
Result<int64_t> merge_foreign_entries(db::Session& s, const std::string& instance, const Json& entries);

// fehlerbuch-export (book key) and fehler-sammeln (operators and the service key).
void register_foreign_books(rpc::Registry& registry, std::string data_dir);

// velkor-server fehlerbuch-schluessel NAME [--widerrufen]: prints a new key once, or
// revokes the keys of that name.
int book_key_command(const std::vector<std::string>& args, db::Database& database, const Clock& clock,
                     std::ostream& out, std::ostream& err);

}  // namespace velkor::core
