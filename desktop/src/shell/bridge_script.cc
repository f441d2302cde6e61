/*
 * Builds the JavaScript the page receives. bridge_script() fills a template with a transport
 * expression, a function taking the message text and returning the answer text or a promise of it,
 * and with the page facts. The script defines a frozen window.velkorBridge whose methods send {op,
 * …} messages. It also defines window.__velkorEmit, which emit_script() calls to deliver events.
 * reply_text() produces the {"wert"} or {"fehler"} envelope that the script's call() unpacks into
 * a resolved value or a rejection.
 */
#include "shell/bridge_script.h"

namespace velkor::desktop {
namespace {

// Runs only in the top frame and only once. op is spread last so a field named op cannot override
// it. onCloseRequested adds its listener before asking for interception and resolves to the
// unsubscribe function. Listener errors are logged so that the other listeners still run. Both
// window properties are defined non-writable and non-configurable.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  if (window.top !== window || 'velkorBridge' in window) return;
  const send = __TRANSPORT__;
  const call = (op, fields = {}) =>
    Promise.resolve(send(JSON.stringify({ ...fields, op }))).then((text) => {
      const answer = JSON.parse(text);
      if ('fehler' in answer) throw answer.fehler;
      return answer.wert;
    });
  const listeners = new Map();
  const listen = (event, callback) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(callback);
    return () => listeners.get(event).delete(callback);
  };
  const nothing = () => undefined;
  const bridge = {
    ...__FACTS__,
    invoke: (command, args = {}) => call('invoke', { name: command, args }),
    openUrl: (url) => call('open_url', { url: String(url) }).then(nothing),
    window: {
      setTitle: (title) => call('window.set_title', { title: String(title) }).then(nothing),
      hide: () => call('window.hide').then(nothing),
      show: () => call('window.show').then(nothing),
      isMinimized: () => call('window.is_minimized'),
      isVisible: () => call('window.is_visible'),
      bringForward: () => call('window.bring_forward').then(nothing),
      onCloseRequested: (callback) => {
        const stop = listen('closeRequested', callback);
        return call('window.intercept_close').then(() => stop);
      },
      onFocusChanged: (callback) => listen('focusChanged', callback),
      onResized: (callback) => listen('resized', callback),
    },
    autostart: {
      isEnabled: () => call('autostart.is_enabled'),
      enable: () => call('autostart.enable').then(nothing),
      disable: () => call('autostart.disable').then(nothing),
    },
    notification: {
      isPermissionGranted: () => call('notification.permission_state').then((s) => s === 'granted'),
      requestPermission: () => call('notification.request_permission'),
      show: (notice) => call('notification.show', notice).then(nothing),
      onAction: (callback) => listen('notificationAction', callback),
    },
    process: {
      exit: (code = 0) => call('process.exit', { code }).then(nothing),
      restart: () => call('process.restart').then(nothing),
    },
    os: { facts: () => call('os.facts') },
  };
  const freeze = (o) => {
    for (const v of Object.values(o)) if (v && typeof v === 'object') freeze(v);
    return Object.freeze(o);
  };
  Object.defineProperty(window, '__velkorEmit', {
    value: (event, payload) => {
      for (const callback of listeners.get(event) ?? []) {
        try { callback(payload); } catch (e) { console.error(e); }
      }
    },
  });
  Object.defineProperty(window, 'velkorBridge', { value: freeze(bridge), enumerable: true });
})();
)JS";

// Replaces only the first occurrence; each placeholder appears once in the template.
void replace(std::string& s, const std::string& what, const std::string& with) {
  s.replace(s.find(what), what.size(), with);
}

}  // namespace

std::string bridge_script(const std::string& transport_js, const Json& facts) {
  std::string s = kScript;
  replace(s, "__TRANSPORT__", transport_js);
  // facts is spread into the bridge object, so it must dump as a JSON object; a fact sharing a
  // method's name is overwritten by the method.
  replace(s, "__FACTS__", facts.dump());
  return s;
}

std::string emit_script(const std::string& event, const Json& payload) {
  // The guard makes an event sent before the script has run do nothing; the event name is
  // JSON-encoded so quotes in it stay inside the string.
  return "window.__velkorEmit && window.__velkorEmit(" + Json(event).dump() + ", " +
         payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

// Only the error message reaches the page, never its code: a refused "foo" becomes
// {"fehler":"Nicht erlaubt: „foo“."}.
std::string reply_text(const Result<Json>& reply) {
  Json answer = Json::object();
  if (reply.ok())
    answer["wert"] = *reply;
  else
    answer["fehler"] = reply.error().message;
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velkor::desktop
