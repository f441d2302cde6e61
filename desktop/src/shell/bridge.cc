/*
 * Turns one JSON message from the page into a call on the services in BridgeServices and answers
 * through the reply callback. invoke hands the command to run_blocking and answers later; every
 * other operation answers before handle() returns. process.exit and process.restart reply first
 * and only then act. An op without a branch here is refused, whatever bridge_operations() lists.
 */
#include "shell/bridge.h"

#include <map>

#include "commands/open_policy.h"

namespace velkor::desktop {
namespace {

Error refused(std::string_view what) { return make_error("refused", "Nicht erlaubt: „" + std::string(what) + "“."); }

// Success without a value; reply_text() turns it into a null "wert".
Result<Json> done() { return Json(nullptr); }

// A missing or non-string field reads as empty: {"title": 5} gives "".
std::string text_field(const Json& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->is_string() ? it->get<std::string>() : "";
}

// The main window is looked up on every call because it may already be gone.
Result<Json> window_call(WindowLookup& windows, const std::function<Result<Json>(Window&)>& f) {
  Window* w = windows.window(kMainWindow);
  if (w == nullptr) return make_error("no_window", "Das Fenster gibt es nicht mehr.");
  return f(*w);
}

Result<Json> status_to_json(const Status& s) {
  if (!s) return s.error();
  return done();
}

}  // namespace

const std::vector<std::string>& bridge_operations() {
  // handle() never reads this list, so an operation added there must be added here as well for the
  // two to match.
  static const std::vector<std::string> kOps = {"invoke",
                                                "open_url",
                                                "window.set_title",
                                                "window.hide",
                                                "window.show",
                                                "window.is_minimized",
                                                "window.is_visible",
                                                "window.bring_forward",
                                                "window.intercept_close",
                                                "autostart.is_enabled",
                                                "autostart.enable",
                                                "autostart.disable",
                                                "notification.permission_state",
                                                "notification.request_permission",
                                                "notification.show",
                                                "process.exit",
                                                "process.restart",
                                                "os.facts"};
  return kOps;
}

void Bridge::handle(std::string_view message, Reply reply) {
  // Parsing without exceptions: unreadable text comes back as a discarded value and is answered
  // with bad_message.
  Json m = Json::parse(message, nullptr, false);
  if (m.is_discarded() || !m.is_object() || !m.contains("op") || !m["op"].is_string()) {
    reply(make_error("bad_message", "Die Nachricht an das Programm war unlesbar."));
    return;
  }
  const std::string op = m["op"].get<std::string>();

  if (op == "invoke") {
    std::string name = text_field(m, "name");
    if (!s_.commands->contains(name)) {
      // Refused before any work is queued.
      reply(s_.commands->call(name, Json::object()));
      return;
    }
    // name, args and the table pointer are copied into the work, which runs after this message has
    // gone; the command table must outlive the call.
    Json args = m.contains("args") ? m["args"] : Json::object();
    const CommandTable* commands = s_.commands;
    s_.run_blocking([commands, name, args] { return commands->call(name, args); }, std::move(reply));
    return;
  }
  if (op == "open_url") {
    std::string url = text_field(m, "url");
    // opener_allows() decides before the opener is reached; a refused address gets the "scheme"
    // error, not "refused".
    if (!opener_allows(url)) {
      reply(make_error("scheme", "Diese Adresse öffnet das Programm nicht."));
      return;
    }
    reply(status_to_json(s_.opener->open_url(url)));
    return;
  }
  if (op.starts_with("window.")) {
    auto& windows = *s_.windows;
    if (op == "window.set_title") {
      std::string title = text_field(m, "title");
      // Capturing title by reference is fine because window_call() runs the lambda before
      // returning.
      reply(window_call(windows, [&](Window& w) { return status_to_json(w.set_title(title)); }));
    } else if (op == "window.hide") {
      reply(window_call(windows, [](Window& w) { return status_to_json(w.hide()); }));
    } else if (op == "window.show") {
      reply(window_call(windows, [](Window& w) { return status_to_json(w.show()); }));
    } else if (op == "window.is_minimized") {
      reply(window_call(windows, [](Window& w) -> Result<Json> { return Json(w.is_minimized()); }));
    } else if (op == "window.is_visible") {
      reply(window_call(windows, [](Window& w) -> Result<Json> { return Json(w.is_visible()); }));
    } else if (op == "window.bring_forward") {
      bring_forward(windows);
      reply(done());
    } else if (op == "window.intercept_close") {
      s_.intercept_close();
      reply(done());
    } else {
      reply(refused(op));
    }
    return;
  }
  if (op == "autostart.is_enabled") {
    auto on = s_.autostart->is_enabled();
    // A Result<bool> becomes a JSON boolean, or passes its error on.
    reply(on ? Result<Json>(Json(*on)) : Result<Json>(on.error()));
  } else if (op == "autostart.enable") {
    reply(status_to_json(s_.autostart->enable()));
  } else if (op == "autostart.disable") {
    reply(status_to_json(s_.autostart->disable()));
  } else if (op == "notification.permission_state" || op == "notification.request_permission") {
    // The desktop asks no permission of its own; the system settings decide.
    reply(Json("granted"));
  } else if (op == "notification.show") {
    Notice n{text_field(m, "id"), text_field(m, "title"), text_field(m, "body"), {}};
    if (auto it = m.find("actions"); it != m.end() && it->is_array()) {
      // Entries that are not objects are skipped; a missing id or title becomes "".
      for (const auto& a : *it)
        if (a.is_object()) n.actions.emplace_back(text_field(a, "id"), text_field(a, "title"));
    }
    reply(status_to_json(s_.notifier->show(n)));
  } else if (op == "process.exit") {
    // Only an integer JSON number is taken: {"code": 2.5} or a missing code exits with 0.
    int code = m.contains("code") && m["code"].is_number_integer() ? m["code"].get<int>() : 0;
    // The reply goes out before exit so the page's promise can still settle.
    reply(done());
    s_.exit(code);
  } else if (op == "process.restart") {
    reply(done());
    s_.restart();
  } else if (op == "os.facts") {
    reply(s_.os_facts());
  } else {
    reply(refused(op));
  }
}

}  // namespace velkor::desktop
