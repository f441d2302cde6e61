/*
 * Builds the /rest rules for the sales address book (firms and persons) and the shared files
 * table, and registers the sales procedures together with the trash. address_book_rule gives both
 * address-book tables the same base, and each table then adds its own write check and length
 * limits. The files table starts from an area table instead, so its records belong to one area.
 * The trash procedures get a reference to the registry itself, so they read the trash kinds it
 * holds when they run, not when they are registered.
 */
#include "sales/sales_tables.h"

#include "platform/kit/tables.h"
#include "sales/address_book.h"
#include "sales/file_owner.h"
#include "sales/trash.h"

namespace velkor::sales {
namespace {

// Firms and persons belong to the company of the area they are written in, so that
// every area of the company shares one address book. Records leave by soft deletion
// only: other tables keep pointing at them.
rest::TableRule address_book_rule(std::string table) {
  // Starts from the company table of the crm module; every field set below overrides what that
  // gives.
  rest::TableRule r = kit::company_table(std::move(table), "crm");
  r.company_from_workspace = true;
  // Id, company and timestamps are set by the server, so a client cannot place a record in another
  // company by writing unternehmen_id.
  r.server_set = {"id", "unternehmen_id", "created_at", "updated_at"};
  // A record stays in the area it was created in.
  r.immutable = {"workspace_id"};
  r.deletable = false;
  return r;
}

}  // namespace

std::vector<rest::TableRule> table_rules() {
  std::vector<rest::TableRule> rules;

  rest::TableRule companies = address_book_rule("companies");
  companies.check = check_company_write;
  // Each limit names a column, its maximum length and the label it goes by; 65'536 leaves room for
  // long notes.
  companies.limits = {{"name", 500, "Name"},        {"legal_name", 500, "Firmierung"},
                      {"vat_id", 100, "USt-IdNr."}, {"tax_number", 100, "Steuernummer"},
                      {"website", 2000, "Website"}, {"notes", 65'536, "Notizen"}};
  rules.push_back(companies);

  rest::TableRule contacts = address_book_rule("contacts");
  // The column stays out of what /rest shows.
  contacts.hidden = {"detached_from_company_id"};
  contacts.check = check_contact_write;
  // custom allows 1 << 20 = 1,048,576, far above the 500 of the name fields.
  contacts.limits = {{"first_name", 500, "Vorname"},
                     {"last_name", 500, "Nachname"},
                     {"email", 500, "E-Mail"},
                     {"phone", 100, "Telefon"},
                     {"mobile", 100, "Mobil"},
                     {"position", 500, "Position"},
                     {"source", 500, "Quelle"},
                     {"notes", 65'536, "Notizen"},
                     // The cropped logo travels in `custom` as a PNG data address.
                     {"custom", 1 << 20, "Zusatzangaben"}};
  rules.push_back(contacts);

  // Unlike the address book, files belong to one area and not to the whole company.
  rest::TableRule files = kit::area_table("files", "documents");
  files.server_set = {"id", "created_at"};
  // A file record stays bound to the stored object it was created with.
  files.immutable = {"workspace_id", "storage_key"};
  // Files leave by soft deletion only, like the address book, and come back through the trash kind
  // "file".
  files.deletable = false;
  files.check = check_file_write;
  files.limits = {{"name", 500, "Dateiname"}, {"mime_type", 200, "Dateityp"}};
  rules.push_back(files);
  return rules;
}

void register_procedures(rpc::Registry& registry) {
  registry.add_procedure(rpc::Procedure{.name = "firma_zu_name",
                                        .params = {"p_workspace_id", "p_name"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = firma_zu_name});
  registry.add_procedure(rpc::Procedure{.name = "firma_entfernen",
                                        .params = {"p_workspace_id", "p_id"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = firma_entfernen});
  // The trash knows the kinds every subsystem registers in the same registry, which
  // outlives its procedures.
  const rpc::Registry& kinds = registry;
  // p_limit and p_offset may be left out; the trash then uses its defaults.
  registry.add_procedure(
      rpc::Procedure{.name = "papierkorb",
                     .params = {"p_workspace_id", "p_limit", "p_offset"},
                     .optional_params = {"p_limit", "p_offset"},
                     .writes = false,
                     .fn = [&kinds](rpc::CallContext& ctx, const Json& args) { return papierkorb(ctx, args, kinds); }});
  registry.add_procedure(rpc::Procedure{.name = "papierkorb_wiederherstellen",
                                        .params = {"p_workspace_id", "p_entity_type", "p_entity_id"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = [&kinds](rpc::CallContext& ctx, const Json& args) {
                                          return papierkorb_wiederherstellen(ctx, args, kinds);
                                        }});
  // Because the trash reads the kinds only when it is called, kinds registered later by other
  // subsystems show up as well.
  register_trash_kinds(registry);
}

}  // namespace velkor::sales
