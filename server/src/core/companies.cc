/*
 * Creates a company for the signed-in caller. It checks the name and the kind, makes sure a
 * profile row exists, and inserts the company, its first workspace and the caller's owner
 * membership. It then reads the new company back as one JSON object built by the database dialect.
 * All inserted rows share one timestamp and the new company's id.
 */
#include "core/companies.h"

#include <set>

#include "common/crypto.h"
#include "common/timestamps.h"
#include "core/company_identity.h"
#include "platform/kit/args.h"

namespace velkor::core {
namespace {

// Role id given to the creator's membership.
constexpr const char* kOwnerRole = "00000000-0000-4000-8000-000000000001";

using kit::text_arg;

// Only ASCII spaces, tabs and line breaks are trimmed; an all-blank name becomes "".
std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

Result<Json> row_as_json(db::Session& s, const std::string& id) {
  const auto& d = s.dialect();
  std::vector<std::pair<std::string, std::string>> members;
  for (const char* column : {"id", "name", "slug", "branche", "accent_color", "legal_form", "taxation",
                             "default_payment_days", "created_at", "updated_at"})
    members.emplace_back(std::string("'") + column + "'", column);
  // These two columns are rendered through dialect helpers, as a JSON boolean and as embedded
  // JSON, not as plain text.
  members.emplace_back("'small_business'", d.json_bool("small_business"));
  members.emplace_back("'company'", d.json_value("company"));
  auto r = s.query("SELECT " + d.json_object(members) + " FROM unternehmen WHERE id = " + d.placeholder(1), {id});
  if (!r) return r.error();
  // The single column holds the object as text, which is parsed back into Json.
  return parse_json(std::get<std::string>(r->rows.at(0).at(0)));
}

}  // namespace

Result<Json> create_unternehmen(rpc::CallContext& ctx, const Json& args) {
  const auto& caller = ctx.access.caller();
  // Anonymous callers, and callers without a user id, are refused.
  if (caller.role != rest::Caller::Role::Authenticated || caller.user_id.empty())
    return make_error("42501", "Zum Anlegen eines Unternehmens musst du angemeldet sein.");
  std::string name = trim(text_arg(args, "p_name"));
  if (name.empty()) return make_error("22023", "Bitte einen Namen angeben.");
  std::string kind = text_arg(args, "p_kind");
  if (kind.empty()) kind = "blank";
  std::string branche = text_arg(args, "p_branche");
  // branche follows kind when it is missing: kind "agency" gives "agency", and any other kind,
  // such as "sales", gives "blank".
  if (branche.empty()) branche = kind == "agency" ? "agency" : "blank";
  static const std::set<std::string> kKinds = {"blank", "ecommerce", "agency", "sales"};
  if (!kKinds.count(kind) || !kKinds.count(branche)) return make_error("22023", "Unbekannte Art: " + kind);
  std::string slug = text_arg(args, "p_slug");
  // One timestamp is used for every row, so created_at and updated_at agree across all of them.
  std::string now = iso_timestamp(ctx.clock.now());
  std::string company_id = random_uuid(), area_id = random_uuid();
  Json slug_value = slug.empty() ? Json() : Json(slug);

  // The person may not have a profile row yet when the sign-in service made none.
  auto p = ctx.session.query(
      "INSERT INTO profiles (id, created_at, updated_at) VALUES (?1, ?2, ?2)"
      " ON CONFLICT (id) DO NOTHING",
      {caller.user_id, now});
  if (!p) return p.error();
  // A new company is taxed on accrual (cash basis needs the tax office's approval), its
  // legal form is proposed from the name's suffix and its letterhead starts with the name.
  std::string legal_form = legal_form_from_name(name);
  // A name without a recognised suffix is treated as a sole proprietor; "Muster GmbH" gives
  // "gmbh".
  if (legal_form.empty()) legal_form = "sole_proprietor";
  auto c = ctx.session.query(
      "INSERT INTO unternehmen (id, name, slug, branche, taxation, legal_form, company, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, 'accrual', ?5, ?6, ?7, ?7)",
      {company_id, name, slug.empty() ? db::Value(nullptr) : db::Value(slug), branche, legal_form,
       Json{{"name", name}}.dump(), now});
  if (!c) return c.error();
  auto w = ctx.session.query(
      "INSERT INTO workspaces (id, name, slug, kind, unternehmen_id, created_at, updated_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
      {area_id, name, slug.empty() ? db::Value(nullptr) : db::Value(slug), kind, company_id, now});
  if (!w) return w.error();
  auto m = ctx.session.query(
      "INSERT INTO unternehmen_mitglieder (id, unternehmen_id, user_id, role_id, created_at) VALUES (?1, ?2, ?3, ?4, "
      "?5)",
      {random_uuid(), company_id, caller.user_id, std::string(kOwnerRole), now});
  if (!m) return m.error();
  return row_as_json(ctx.session, company_id);
}

}  // namespace velkor::core
