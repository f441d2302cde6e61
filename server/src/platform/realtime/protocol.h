// The channel protocol of the realtime client as plain values: reading a client frame,
// writing server frames, and the postgres_changes subscriptions with their one-column
// `eq.` filter. No sockets, no database; pure functions, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_fields.h"
#include "common/result.h"
#include "platform/db/database.h"
#include "platform/rest/catalog.h"

namespace velkor::realtime {

// One frame: [join_ref, ref, topic, event, payload] (serializer 2.0.0) or the same as
// an object with those member names (1.0.0). Refs are texts or null.
struct Frame {
  Json join_ref;  // string or null
  Json ref;       // string or null
  std::string topic;
  std::string event;
  Json payload;  // always an object
};

// Errors "bad_frame" with a German message when the text is not such a frame.
Result<Frame> parse_frame(std::string_view text, bool object_form);
std::string write_frame(const Frame& frame, bool object_form);

// {"status": "ok"|"error", "response": response} to the frame with `ref`.
Frame reply(const Frame& to, bool ok, Json response);

enum class EventFilter { All, Insert, Update, Delete };

// One postgres_changes entry of a join, checked against the catalog.
struct Binding {
  int64_t id = 0;  // the server's number for it, sent back in every change
  Json config;     // as the client sent it, echoed in the join reply
  EventFilter events = EventFilter::All;
  const rest::Table* table = nullptr;
  std::string filter_column;  // empty: no filter
  std::string filter_value;
};

// Errors "bad_binding" (German message) for a wrong event, a schema other than
// "public", an unknown or unreachable table, a filter that is not `column=eq.value`
// or names an unknown column.
Result<Binding> parse_binding(const Json& config, const rest::Catalog& catalog);

// Does the change's row pass the binding's event and filter? `row` is the new row
// for inserts and updates and the old one for deletes.
bool binding_matches(const Binding& binding, db::RowChange::Kind kind, const Json& row);

// The type names the client library converts values by ("text", "int8", "bool", …).
std::string wire_type(rest::ColumnType type);

// The part of a change message that is the same for every subscriber:
// {"schema","table","commit_timestamp","type","columns","record","old_record","errors"}.
// A DELETE and the old side of an UPDATE carry only the key columns.
std::string change_data(const rest::Table& table, db::RowChange::Kind kind, const Json& record, const Json& old_record,
                        const std::string& commit_timestamp);

// The whole message for one channel: `ids` are the channel's matching bindings.
std::string change_message(const Json& join_ref, const std::string& topic, const std::vector<int64_t>& ids,
                           const std::string& data, bool object_form);

}  // namespace velkor::realtime
