// The script that the web view runs before the interface in the top frame: it puts
// `window.velkorBridge` on the page (the interface's test for "desktop program") and
// turns its calls into bridge messages. The platform layer supplies the transport, a
// JavaScript function from message text to a promise of answer text; answers are
// {"wert": …} or {"fehler": "German message"}, and a failure rejects with the plain
// message text. Events from the program arrive through window.__velkorEmit.
#pragma once

#include <string>

#include "commands/command_table.h"

namespace velkor::desktop {

// `transport_js`: e.g. "(text) => window.webkit.messageHandlers.velkor.postMessage(text)".
// `facts`: JSON object copied onto velkorBridge (server address, version, system facts).
std::string bridge_script(const std::string& transport_js, const Json& facts);

// The JavaScript call that hands one event to the interface's listeners.
std::string emit_script(const std::string& event, const Json& payload);

// The answer text for one bridge reply.
std::string reply_text(const Result<Json>& reply);

}  // namespace velkor::desktop
