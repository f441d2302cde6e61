/*
 * Runs JavaScript sent over standard input inside the web view, one line at a time. Lines are read
 * by a GIO watch on descriptor 0 and queued; next() is the only dispatcher and starts a line only
 * once page_loaded() has been called and no earlier call is still running. Each finished call
 * prints one JSON line and then runs next() again, so answers come out in input order. Lines that
 * arrive before the page loads wait in the queue.
 */
#include "platform/linux/test_channel.h"

#include <webkit2/webkit2.h>

#include <deque>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace velkor::desktop {
namespace {

class StdinChannel final : public TestChannel {
 public:
  explicit StdinChannel(WebKitWebView* view) : view_(view) {
    GIOChannel* in = g_io_channel_unix_new(0);
    watch_ = g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), on_input, this);
    // The watch keeps its own reference to the channel, so this one can be dropped straight away.
    g_io_channel_unref(in);
  }
  ~StdinChannel() override {
    // watch_ is cleared when the callback removes itself, so an ended watch is not removed a
    // second time.
    if (watch_ != 0) g_source_remove(watch_);
  }

  void page_loaded() override {
    loaded_ = true;
    next();
  }

 private:
  static gboolean on_input(GIOChannel* in, GIOCondition, gpointer p) {
    auto* self = static_cast<StdinChannel*>(p);
    char* line = nullptr;
    gsize length = 0;
    GIOStatus status = g_io_channel_read_line(in, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && line != nullptr) {
      std::string body(line, length);
      while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
      if (!body.empty()) self->queue_.push_back(body);
      self->next();
    }
    g_free(line);
    // After end of input or a read error the watch removes itself; calls already queued still run.
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
      self->watch_ = 0;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  void next() {
    // Example: two lines arrive before loading; both wait, page_loaded() starts the first, and its
    // on_done() starts the second.
    if (!loaded_ || busy_ || queue_.empty()) return;
    busy_ = true;
    std::string body = queue_.front();
    queue_.pop_front();
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, "velkor-testkanal",
                                                   nullptr, on_done, this);
  }

  static void on_done(GObject* view, GAsyncResult* result, gpointer p) {
    auto* self = static_cast<StdinChannel*>(p);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    nlohmann::json answer;
    if (value == nullptr) {
      answer["fehler"] = error ? error->message : "unbekannt";
      if (error) g_error_free(error);
    } else {
      // An undefined result becomes JSON null; any other value goes through WebKit's JSON
      // conversion and is parsed without exceptions.
      char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
      answer["wert"] = json ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
      g_free(json);
      g_object_unref(value);
    }
    // Invalid UTF-8 is replaced rather than thrown, and std::endl flushes, so the driving process
    // sees each answer at once.
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    self->busy_ = false;
    self->next();
  }

  WebKitWebView* view_;
  guint watch_ = 0;
  std::deque<std::string> queue_;
  bool loaded_ = false;
  bool busy_ = false;
};

}  // namespace

std::unique_ptr<TestChannel> start_test_channel(WebKitWebView* view) { return std::make_unique<StdinChannel>(view); }

}  // namespace velkor::desktop
