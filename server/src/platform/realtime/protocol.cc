/*
 * Reads and writes the realtime client's channel frames in list or object form, parses
 * postgres_changes subscriptions against the catalog and matches row changes to them. A change is
 * rendered in two steps: change_data builds the part shared by every subscriber once, and
 * change_message wraps that text for one channel without parsing it again. Failures come back as
 * bad_frame or bad_binding errors, and the functions keep no state.
 */
#include "platform/realtime/protocol.h"

#include "common/json_reader.h"

namespace velkor::realtime {
namespace {

Error bad_frame(const std::string& why) { return make_error("bad_frame", "Ungültige Nachricht: " + why); }
Error bad_binding(const std::string& why) { return make_error("bad_binding", why); }

// A ref may be null or text; integer refs are turned into text before this check.
bool ref_ok(const Json& v) { return v.is_null() || v.is_string(); }

const char* kind_name(db::RowChange::Kind kind) {
  switch (kind) {
    case db::RowChange::Kind::Insert:
      return "INSERT";
    case db::RowChange::Kind::Update:
      return "UPDATE";
    case db::RowChange::Kind::Delete:
      return "DELETE";
  }
  // Not reached for the three kinds; it keeps the function returning on every path.
  return "";
}

// The key columns of a row; a table without a declared key shows its id.
Json key_columns(const rest::Table& table, const Json& row) {
  Json keys = Json::object();
  for (const rest::Column& c : table.columns)
    if (c.primary_key && row.contains(c.name)) keys[c.name] = row[c.name];
  if (keys.empty() && row.contains("id")) keys["id"] = row["id"];
  return keys;
}

// Gives a value the text form a filter value is parsed in: strings bare, booleans as true or
// false, anything else as JSON, so 7 becomes "7".
std::string as_filter_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}

}  // namespace

Result<Frame> parse_frame(std::string_view text, bool object_form) {
  // Unparseable text becomes a discarded value rather than an exception.
  Json j = read_json_or_discarded(text);
  if (j.is_discarded()) return bad_frame("kein JSON");
  Frame f;
  Json topic, event, payload;
  if (object_form) {
    if (!j.is_object()) return bad_frame("ein Objekt erwartet");
    // A missing member reads as null; the checks below accept that for refs and payload but not
    // for topic and event.
    f.join_ref = j.value("join_ref", Json());
    f.ref = j.value("ref", Json());
    topic = j.value("topic", Json());
    event = j.value("event", Json());
    payload = j.value("payload", Json());
  } else {
    if (!j.is_array() || j.size() != 5) return bad_frame("eine Liste aus fünf Teilen erwartet");
    f.join_ref = j[0];
    f.ref = j[1];
    topic = j[2];
    event = j[3];
    payload = j[4];
  }
  // Numbers as refs come from hand-written clients; they are echoed as texts.
  if (f.join_ref.is_number_integer()) f.join_ref = f.join_ref.dump();
  if (f.ref.is_number_integer()) f.ref = f.ref.dump();
  if (!ref_ok(f.join_ref) || !ref_ok(f.ref)) return bad_frame("Referenzen müssen Texte sein");
  if (!topic.is_string() || topic.get_ref<const std::string&>().empty()) return bad_frame("Thema fehlt");
  if (!event.is_string() || event.get_ref<const std::string&>().empty()) return bad_frame("Ereignis fehlt");
  // Topics are capped at 255 bytes.
  if (topic.get_ref<const std::string&>().size() > 255) return bad_frame("Thema zu lang");
  // A missing or null payload becomes {}, so Frame::payload is an object from here on.
  if (payload.is_null()) payload = Json::object();
  if (!payload.is_object()) return bad_frame("Nutzdaten müssen ein Objekt sein");
  f.topic = topic.get<std::string>();
  f.event = event.get<std::string>();
  f.payload = std::move(payload);
  return f;
}

std::string write_frame(const Frame& f, bool object_form) {
  Json j = object_form ? Json{{"join_ref", f.join_ref},
                              {"ref", f.ref},
                              {"topic", f.topic},
                              {"event", f.event},
                              {"payload", f.payload}}
                       : Json::array({f.join_ref, f.ref, f.topic, f.event, f.payload});
  // replace substitutes invalid UTF-8 rather than letting dump throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Frame reply(const Frame& to, bool ok, Json response) {
  // The reply echoes both refs and the topic, so the client can pair it with its request.
  return Frame{to.join_ref, to.ref, to.topic, "phx_reply",
               Json{{"status", ok ? "ok" : "error"}, {"response", std::move(response)}}};
}

Result<Binding> parse_binding(const Json& config, const rest::Catalog& catalog) {
  if (!config.is_object()) return bad_binding("Jede Abonnement-Angabe muss ein Objekt sein.");
  Binding b;
  // Kept as sent, so the join reply can echo it with an id added.
  b.config = config;
  // A missing event reads as "" and ends in the error branch.
  std::string event = config.value("event", "");
  if (event == "*")
    b.events = EventFilter::All;
  else if (event == "INSERT")
    b.events = EventFilter::Insert;
  else if (event == "UPDATE")
    b.events = EventFilter::Update;
  else if (event == "DELETE")
    b.events = EventFilter::Delete;
  else
    return bad_binding("Unbekanntes Ereignis „" + event + "“ (erlaubt: *, INSERT, UPDATE, DELETE).");
  if (config.value("schema", "") != "public") return bad_binding("Nur das Schema „public“ lässt sich abonnieren.");
  auto table = config.find("table");
  if (table == config.end() || !table->is_string())
    return bad_binding("Bitte eine Tabelle angeben; ganze Schemata lassen sich nicht abonnieren.");
  b.table = catalog.table(table->get<std::string>());
  if (!b.table) return bad_binding("Die Tabelle „" + table->get<std::string>() + "“ gibt es nicht.");
  auto filter = config.find("filter");
  if (filter != config.end() && !filter->is_null()) {
    if (!filter->is_string()) return bad_binding("Der Filter muss ein Text sein.");
    const std::string& f = filter->get_ref<const std::string&>();
    // Splits at the first "=eq.": "anzahl=eq.7" gives column anzahl and value "7"; "=eq.1" has eq
    // 0 and is refused, and "anzahl=gt.1" has no marker.
    size_t eq = f.find("=eq.");
    if (eq == std::string::npos || eq == 0)
      return bad_binding("Der Filter „" + f + "“ hat nicht die Form spalte=eq.wert.");
    b.filter_column = f.substr(0, eq);
    // Everything after the marker is the value, kept as text for binding_matches.
    b.filter_value = f.substr(eq + 4);
    // Only the column name is checked, not the value against the column type.
    if (!b.table->column(b.filter_column))
      return bad_binding("Die Spalte „" + b.filter_column + "“ gibt es in „" + b.table->name + "“ nicht.");
  }
  return b;
}

bool binding_matches(const Binding& b, db::RowChange::Kind kind, const Json& row) {
  switch (b.events) {
    case EventFilter::All:
      break;
    case EventFilter::Insert:
      if (kind != db::RowChange::Kind::Insert) return false;
      break;
    case EventFilter::Update:
      if (kind != db::RowChange::Kind::Update) return false;
      break;
    case EventFilter::Delete:
      if (kind != db::RowChange::Kind::Delete) return false;
      break;
  }
  // Without a filter the event check alone decides.
  if (b.filter_column.empty()) return true;
  auto it = row.find(b.filter_column);
  // A missing or null column never matches, whatever the value.
  if (it == row.end() || it->is_null()) return false;
  return as_filter_text(*it) == b.filter_value;
}

std::string wire_type(rest::ColumnType type) {
  switch (type) {
    case rest::ColumnType::Text:
      return "text";
    case rest::ColumnType::Uuid:
      return "uuid";
    case rest::ColumnType::Timestamp:
      return "timestamptz";
    case rest::ColumnType::Date:
      return "date";
    case rest::ColumnType::Integer:
      return "int8";
    case rest::ColumnType::Number:
      return "numeric";
    case rest::ColumnType::Boolean:
      return "bool";
    case rest::ColumnType::Json:
      return "jsonb";
  }
  return "text";
}

std::string change_data(const rest::Table& table, db::RowChange::Kind kind, const Json& record, const Json& old_record,
                        const std::string& commit_timestamp) {
  // Lists every table column in catalog order with its wire type, whichever of them the row holds.
  Json columns = Json::array();
  for (const rest::Column& c : table.columns) columns.push_back({{"name", c.name}, {"type", wire_type(c.type)}});
  Json data = {{"schema", "public"},      {"table", table.name},           {"commit_timestamp", commit_timestamp},
               {"type", kind_name(kind)}, {"columns", std::move(columns)}, {"errors", nullptr}};
  // record goes with inserts and updates, old_record with updates and deletes, cut to the key
  // columns.
  if (kind != db::RowChange::Kind::Delete) data["record"] = record;
  if (kind != db::RowChange::Kind::Insert) data["old_record"] = key_columns(table, old_record);
  return data.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string change_message(const Json& join_ref, const std::string& topic, const std::vector<int64_t>& ids,
                           const std::string& data, bool object_form) {
  Json id_list = Json::array();
  for (int64_t id : ids) id_list.push_back(id);
  // The data part is shared by every subscriber of the change, so it is spliced in
  // as text rather than parsed and written again per channel.
  std::string payload = "{\"ids\":" + id_list.dump() + ",\"data\":" + data + "}";
  // join_ref is written as JSON, so null stays null and text is quoted; the topic is quoted and
  // escaped through Json the same way.
  std::string ref = join_ref.dump();
  std::string quoted_topic = Json(topic).dump();
  if (object_form)
    return "{\"join_ref\":" + ref + ",\"ref\":null,\"topic\":" + quoted_topic +
           ",\"event\":\"postgres_changes\",\"payload\":" + payload + "}";
  return "[" + ref + ",null," + quoted_topic + ",\"postgres_changes\"," + payload + "]";
}

}  // namespace velkor::realtime
