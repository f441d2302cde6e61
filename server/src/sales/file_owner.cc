#include "sales/file_owner.h"

#include <array>

#include "platform/rest/access.h"
#include "sales/book_scope.h"

namespace velkor::sales {
namespace {

// The kinds a file can belong to: the owner's table, whether the company's areas share
// it (address book) or it belongs to one area, and the module whose view right seeing
// it needs. A new kind of owner is added here together with its table.
struct OwnerKind {
  std::string_view type;
  std::string_view table;
  bool company_wide;
  std::string_view module;
};
constexpr std::array kOwnerKinds{
    OwnerKind{"contact", "contacts", true, "crm"},
    OwnerKind{"company", "companies", true, "crm"},
    OwnerKind{"document", "documents_fin", false, "invoices"},
    OwnerKind{"expense", "expenses", false, "expenses"},
    OwnerKind{"dunning_run", "dunning_runs", false, "invoices"},
};

const OwnerKind* owner_kind(std::string_view type) {
  for (const auto& k : kOwnerKinds)
    if (k.type == type) return &k;
  return nullptr;
}

std::string text_field(const Json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One file row as it will be stored: its area, its owner kind and the owner's id.
Status check_owner(const rest::WriteCheck& w, const std::string& area, const Json& type, const Json& id) {
  if (id.is_null()) return ok_status();
  if (!id.is_string() || !type.is_string())
    return make_error("22023", "Eine Datei gehört zu einem Objekt: Art und Kennung müssen Texte sein.");
  const OwnerKind* kind = owner_kind(type.get_ref<const std::string&>());
  if (!kind) return make_error("22023", "Dateien können nicht zu „" + type.get<std::string>() + "“ gehören.");
  const Error foreign = make_error("42501", "Das verknüpfte Objekt gibt es in diesem Bereich nicht.");
  if (!w.access.area_permits(area, kind->module, rest::Action::View)) return foreign;
  const std::string table(kind->table);
  // Shared address-book rows belong to the area's company; rows of an area without a
  // company stay in that area.
  const std::string where =
      kind->company_wide ? "id = ?1 AND (unternehmen_id = (SELECT unternehmen_id FROM workspaces WHERE id = ?2) OR "
                           "(unternehmen_id IS NULL AND workspace_id = ?2))"
                         : "id = ?1 AND workspace_id = ?2";
  auto found =
      w.session.query("SELECT 1 FROM " + db::quote_ident(table) + " WHERE " + where, {id.get<std::string>(), area});
  if (!found) return found.error();
  return found->rows.empty() ? Status(foreign) : ok_status();
}

}  // namespace

Status check_file_write(const rest::WriteCheck& w) {
  if (w.op == rest::WriteOp::Delete) return ok_status();
  if (w.op == rest::WriteOp::Insert) {
    std::string area = text_field(w.values, "workspace_id");
    std::string key = text_field(w.values, "storage_key");
    if (area.empty() || key.rfind(area + "/", 0) != 0)
      return make_error("42501", "Die Datei muss im Ablageordner dieses Bereichs liegen.");
    return check_owner(w, area, w.values.value("entity_type", Json()), w.values.value("entity_id", Json()));
  }
  if (!w.values.contains("entity_type") && !w.values.contains("entity_id")) return ok_status();
  // A changed owner is checked on every row it changes, with the row's own area.
  auto rows = w.session.query("SELECT workspace_id, entity_type, entity_id FROM files WHERE " +
                                  w.session.dialect().in_json_array(w.session.dialect().row_locator(), "?1"),
                              {db::locator_list(w.rowids)});
  if (!rows) return rows.error();
  for (const auto& r : rows->rows) {
    auto value = [](const db::Value& v) {
      return std::holds_alternative<std::string>(v) ? Json(std::get<std::string>(v)) : Json();
    };
    Json type = w.values.contains("entity_type") ? w.values["entity_type"] : value(r[1]);
    Json id = w.values.contains("entity_id") ? w.values["entity_id"] : value(r[2]);
    if (auto st = check_owner(w, text_of(r[0]), type, id); !st) return st;
  }
  return ok_status();
}

}  // namespace velkor::sales
