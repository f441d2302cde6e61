// The tables that /rest may reach: each registered with its scope and column rules
// (TableRule), its columns and foreign keys read from the database. A table without
// a rule, or with the scope Internal, does not exist for clients. Built once at
// start after the migrations; read-only and thread-safe afterwards.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "platform/db/database.h"

namespace velkor::rest {

class Access;

enum class WriteOp { Insert, Update, Delete };

// What a table's own write rule sees, before anything is written: for an insert the
// row as it will be stored, for an update the patch and the rows it will change, for
// a delete the rows it will remove (by row locator). An error refuses the whole write.
struct WriteCheck {
  db::Session& session;
  const Access& access;
  WriteOp op;
  const Json& values;
  const std::vector<db::Value>& rowids;
};
using WriteRule = std::function<Status(const WriteCheck&)>;

enum class Scope {
  Workspace,  // rows carry an area id; active members of that area, by role and module
  Company,    // rows carry a company id; members of the company or of one of its areas
  User,       // the signed-in user's own rows
  Public,     // readable with the installation key; written only by the server
  Operators,  // the installation's operators (and the service role) only; no scope column
  Internal,   // never reachable through /rest
};

// The most a client may store in one column: characters of a text, bytes of a JSON
// value, with the name the person knows the column by. Columns a rule does not name
// take the defaults, so no single value can slow every list that shows it.
struct ColumnLimit {
  std::string column;
  std::size_t max = 0;
  std::string label;  // "Notizen"; shown in the refusal
};
inline constexpr std::size_t kDefaultTextChars = 65'536;
inline constexpr std::size_t kDefaultJsonBytes = 256 * 1024;

struct TableRule {
  std::string table;
  Scope scope = Scope::Internal;
  std::string scope_column;  // "workspace_id", "unternehmen_id", "user_id", or "id" for the area/company rows
  std::string module;        // module key that grants actions; empty: reading needs membership, writing "settings"
  std::vector<std::string> server_set;  // filled by the server, refused when sent
  std::vector<std::string> immutable;   // refused on update
  bool insertable = true;
  bool updatable = true;
  bool deletable = true;
  bool null_scope_shared = false;     // rows whose scope column is null are readable by every signed-in user
  bool null_scope_operators = false;  // rows whose scope column is null are the operators' (read and edit)
  bool co_members_read = false;       // User scope: people who share an area or company may read the row
  // Company scope shared by the company's areas: the client sends `workspace_id` (an
  // area it may create in), the server fills `unternehmen_id` from that area.
  bool company_from_workspace = false;
  std::vector<std::string> hidden;  // columns clients never see nor write (secrets, hashes)
  std::vector<ColumnLimit> limits;  // sizes of text and JSON columns beyond the defaults
  WriteRule check;                  // the table's own rule for writes, if any
};

enum class ColumnType { Text, Uuid, Timestamp, Date, Integer, Number, Boolean, Json };

struct Column {
  std::string name;
  ColumnType type = ColumnType::Text;
  bool not_null = false;
  bool has_default = false;
  bool primary_key = false;
};

struct ForeignKey {
  std::string column;      // in this table
  std::string table;       // referenced table
  std::string ref_column;  // referenced column
  std::string name;        // "<table>_<column>_fkey", as clients name it in hints
};

struct Table {
  std::string name;
  TableRule rule;
  std::vector<Column> columns;
  std::vector<ForeignKey> foreign_keys;
  bool is_view = false;

  const Column* column(std::string_view name) const;
  bool is_server_set(std::string_view column) const;
  bool is_immutable(std::string_view column) const;
};

// A way to embed one table in another, found through a foreign key.
struct Relation {
  const Table* target = nullptr;
  const ForeignKey* key = nullptr;
  bool to_one = true;  // the source holds the key (many-to-one): an object, else an array
};

class Catalog {
 public:
  // Reads columns and keys of every ruled table. Errors: a rule naming a table the
  // database lacks ("catalog" with the table named).
  static Result<Catalog> load(db::Database& db, const std::vector<TableRule>& rules);

  // nullptr for unknown and internal tables.
  const Table* table(std::string_view name) const;
  // Every table clients may reach, by name.
  std::vector<const Table*> tables() const;

  // Relations from `source` to a table named `target_name`, optionally narrowed by
  // a hint (a foreign-key name or a column of either side).
  std::vector<Relation> relations(const Table& source, std::string_view target_name, std::string_view hint) const;

 private:
  std::map<std::string, Table, std::less<>> tables_;
};

ColumnType column_type_from_declared(std::string_view declared);

}  // namespace velkor::rest
