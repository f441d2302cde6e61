// The Linux desktop: GTK 3 window, WebKitGTK 4.1 web view, the program's own scheme
// serving the embedded interface, the script message handler of the command bridge,
// the ayatana app indicator as tray icon and libnotify notifications.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "commands/open_policy.h"
#include "platform/linux/test_channel.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "shell/bridge_script.h"

namespace velkor::desktop {
namespace {

// Casts a handler to GCallback for g_signal_connect. The compiler does not check that the
// handler's signature matches the signal it is connected to.
template <typename F>
GCallback callback(F f) {
  return reinterpret_cast<GCallback>(f);
}

class GtkMainWindow final : public Window {
 public:
  explicit GtkMainWindow(GtkWindow* w) : w_(w) {}
  Status show() override {
    gtk_widget_show(GTK_WIDGET(w_));
    return ok_status();
  }
  Status unminimize() override {
    gtk_window_deiconify(w_);
    return ok_status();
  }
  Status focus() override {
    gtk_window_present(w_);
    return ok_status();
  }
  Status hide() override {
    gtk_widget_hide(GTK_WIDGET(w_));
    return ok_status();
  }
  Status set_title(std::string_view title) override {
    gtk_window_set_title(w_, std::string(title).c_str());
    return ok_status();
  }
  // This reads the state cached by the window-state-event handler, so it stays false until the
  // first such event arrives.
  bool is_minimized() const override { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  bool is_visible() const override { return gtk_widget_get_visible(GTK_WIDGET(w_)); }

  // Public so that GtkPlatform's static window-state handler can write it.
  GdkWindowState state_ = GdkWindowState(0);

 private:
  GtkWindow* w_;
};

class LibnotifyNotifier final : public Notifier {
 public:
  explicit LibnotifyNotifier(Platform& platform) : platform_(platform) {}
  Status show(const Notice& n) override {
    // libnotify is initialised on the first notice and reused afterwards. If initialisation fails,
    // the notice is not shown.
    if (!notify_is_initted() && !notify_init(kProductName)) return make_error("notify", "", "libnotify");
    NotifyNotification* note = notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
    for (const auto& [action, label] : n.actions) {
      // Each action has its own heap context, which libnotify owns. The destroy lambda frees it
      // when the action is dropped.
      auto* ctx = new ActionContext{&platform_, n.id};
      notify_notification_add_action(note, action.c_str(), label.c_str(), on_action, ctx,
                                     [](gpointer p) { delete static_cast<ActionContext*>(p); });
    }
    // The notification keeps itself alive until the system closes it.
    g_signal_connect(note, "closed", callback(+[](NotifyNotification* self, gpointer) { g_object_unref(self); }),
                     nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(note, &error)) {
      // The message is copied before the GError is freed. On this failure path the notification is
      // released here, because no "closed" signal will come.
      std::string text = error ? error->message : "";
      if (error) g_error_free(error);
      g_object_unref(note);
      return make_error("notify", "", text);
    }
    return ok_status();
  }

 private:
  struct ActionContext {
    Platform* platform;
    std::string id;
  };
  static void on_action(NotifyNotification*, char* action, gpointer p) {
    auto* ctx = static_cast<ActionContext*>(p);
    // Reports the notice id together with the key of the chosen action, not its label.
    ctx->platform->emit("notificationAction", Json{{"id", ctx->id}, {"action", action}});
  }
  Platform& platform_;
};

class GtkPlatform final : public Platform {
 public:
  // argc and argv are held by reference because gtk_init_check may remove the options it consumes,
  // and those changes reach the caller's variables.
  GtkPlatform(int& argc, char**& argv) : argc_(argc), argv_(argv), notifier_(*this) {}

  Window* window(std::string_view label) override { return label == kMainWindow && main_ ? main_.get() : nullptr; }

  Status build(const ShellSetup& setup) override {
    // The setup is stored before anything else because the scheme, message, policy and tray
    // handlers read it later. The pointers inside it must outlive the platform.
    setup_ = setup;
    if (!gtk_init_check(&argc_, &argv_)) {
      return make_error("display", "", "keine grafische Oberfläche erreichbar (DISPLAY oder WAYLAND_DISPLAY)");
    }
    // The pool has up to 4 threads that are not exclusive to it. Each job runs in run_job with the
    // job as data.
    pool_ = g_thread_pool_new(run_job, this, 4, FALSE, nullptr);

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marking the scheme secure and CORS-enabled lets the page use it like an https origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The handler name "velkor" must match the detail of the signal below and the messageHandlers
    // name in the injected script.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "velkor", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::velkor", callback(on_message), this);
    std::string script =
        bridge_script("(text) => window.webkit.messageHandlers.velkor.postMessage(text)", setup.page_facts);
    // The script goes into the top frame at document start, so the bridge exists before any page
    // script runs, and embedded frames do not get it.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    // The view holds its own references, so the local ones are dropped here.
    g_object_unref(context);
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Developer tools are on whenever the variable exists, even if its value is empty.
    webkit_settings_set_enable_developer_extras(settings, std::getenv("VELKOR_DESKTOP_ENTWICKLER") != nullptr);
    g_signal_connect(view_, "decide-policy", callback(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", callback(on_load_changed), this);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    // 1400×900 is the default size, and 900×600 is the smallest size the window can be given.
    gtk_widget_set_size_request(window, 900, 600);
    if (!setup.icon_path.empty()) gtk_window_set_icon_from_file(GTK_WINDOW(window), setup.icon_path.c_str(), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
    g_signal_connect(window, "delete-event", callback(on_delete), this);
    g_signal_connect(window, "window-state-event", callback(on_window_state), this);
    g_signal_connect(window, "focus-in-event", callback(on_focus_in), this);
    g_signal_connect(window, "focus-out-event", callback(on_focus_out), this);
    g_signal_connect(window, "configure-event", callback(on_configure), this);
    // The window's handlers dereference main_, which is set before the first show emits any state
    // events.
    main_ = std::make_unique<GtkMainWindow>(GTK_WINDOW(window));

    if (std::getenv("VELKOR_DESKTOP_TESTKANAL") != nullptr) test_channel_ = start_test_channel(view_);
    // The first page is loaded through the program's own scheme, which is also the origin the
    // message and policy checks accept.
    webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + "/index.html").c_str());
    gtk_widget_show_all(window);
    return ok_status();
  }

  Status create_tray(TrayActions& actions) override {
    tray_actions_ = &actions;
    GtkWidget* menu = gtk_menu_new();
    GtkWidget* show = gtk_menu_item_new_with_label("Öffnen");
    GtkWidget* quit = gtk_menu_item_new_with_label("Beenden");
    g_object_set_data(G_OBJECT(show), "velkor-id", const_cast<char*>(kTrayShow.data()));
    g_object_set_data(G_OBJECT(quit), "velkor-id", const_cast<char*>(kTrayQuit.data()));
    for (GtkWidget* item : {show, quit}) {
      g_signal_connect(item, "activate", callback(on_menu_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    std::string icon_dir, icon_name = "velkor";
    if (!setup_.icon_path.empty()) {
      char* dir = g_path_get_dirname(setup_.icon_path.c_str());
      char* base = g_path_get_basename(setup_.icon_path.c_str());
      icon_dir = dir;
      // For example, "/d/velkor.svg" gives the folder "/d" and the icon name "velkor". A name
      // without a dot is kept whole, because npos takes the entire string.
      icon_name = std::string(base).substr(0, std::string(base).rfind('.'));
      g_free(dir);
      g_free(base);
    }
    indicator_ = app_indicator_new_with_path(setup_.config->build.app_id.c_str(), icon_name.c_str(),
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
    if (indicator_ == nullptr) return make_error("tray", "", "Tray-Symbol nicht anlegbar");
    app_indicator_set_title(indicator_, kProductName);
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
    // The indicator protocol reports no plain left click (that opens the menu); the
    // middle click is its "secondary activation" and brings the window forward.
    app_indicator_set_secondary_activate_target(indicator_, show);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return ok_status();
  }

  void watch_instance(SingleInstance& instance, std::function<void()> on_second_start) override {
    instance_ = &instance;
    on_second_start_ = std::move(on_second_start);
    // The callback runs on the main loop every time the instance fd becomes readable.
    g_unix_fd_add(instance.fd(), G_IO_IN, on_instance_ready, this);
  }

  int run() override {
    gtk_main();
    // This waits for queued and running jobs, rather than dropping them, before the exit code is
    // returned.
    if (pool_) g_thread_pool_free(pool_, FALSE, TRUE);  // let running saves finish
    pool_ = nullptr;
    return exit_code_.load();
  }

  // The code is stored atomically and the quit is scheduled on the main loop, so any thread can
  // call this. The level check skips the quit when no loop is running.
  void quit(int code) override {
    exit_code_.store(code);
    g_idle_add(
        +[](gpointer) -> gboolean {
          if (gtk_main_level() > 0) gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }

  // on_load_changed clears this flag again on every new page.
  void intercept_close() override { close_intercepted_ = true; }

  void run_blocking(std::function<Result<Json>()> work, Reply done) override {
    // The pool carries the Job until run_job passes it to an idle callback, which owns and deletes
    // it.
    g_thread_pool_push(pool_, new Job{std::move(work), std::move(done), Json()}, nullptr);
  }

  void emit(const std::string& event, const Json& payload) override {
    // Before build there is no page, so events are dropped.
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, emit_script(event, payload).c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  Notifier& notifier() override { return notifier_; }

 private:
  struct Job {
    std::function<Result<Json>()> work;
    Reply done;
    Result<Json> result;
  };

  // work runs on a pool thread, while done runs later on the main loop, through g_idle_add, with
  // the stored result.
  static void run_job(gpointer data, gpointer) {
    auto* job = static_cast<Job*>(data);
    job->result = job->work();
    g_idle_add(
        +[](gpointer p) -> gboolean {
          std::unique_ptr<Job> j(static_cast<Job*>(p));
          j->done(std::move(j->result));
          return G_SOURCE_REMOVE;
        },
        job);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const EmbeddedAsset* asset = nullptr;
    // Only URIs under the program's own origin are looked up; all others, like a missing or
    // undecompressable asset, end in "Nicht gefunden".
    if (std::string_view(uri).starts_with(std::string(kAppOrigin) + "/")) {
      asset = self->setup_.assets->resolve(webkit_uri_scheme_request_get_path(request));
    }
    Result<std::string> bytes = asset ? decompress(*asset) : Result<std::string>(make_error("missing", ""));
    if (!bytes) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nicht gefunden");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The decompressed string goes to the GBytes without being copied, and the free function
    // deletes it when the last reference is dropped.
    auto* body = new std::string(std::move(bytes).value());
    GBytes* data = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
    std::string mime(asset->mime);
    // For example, "text/html; charset=utf-8" becomes "text/html" for the content type, while the
    // full value goes into the header.
    webkit_uri_scheme_response_set_content_type(response, mime.substr(0, mime.find(';')).c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->mime);
    soup_message_headers_append(headers, "Content-Security-Policy", self->setup_.config->csp.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only the local references are dropped; the finished request keeps what it needs.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    // The context and the reply get extra references because answer may run later, after a worker
    // job. answer releases both, so it must run exactly once.
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    auto answer = [context, reply](Result<Json> r) {
      std::string text = reply_text(r);
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // Only the program's own pages speak to the bridge.
    const char* page = webkit_web_view_get_uri(self->view_);
    // A page outside the program's origin, or a message that is not a string, is answered with
    // "refused" and never reaches the bridge.
    if (page == nullptr || !std::string_view(page).starts_with(std::string(kAppOrigin) + "/") ||
        !jsc_value_is_string(value)) {
      answer(make_error("refused", "Nicht erlaubt."));
      return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    self->setup_.bridge->handle(message, answer);
    return TRUE;
  }

  // The window stays on the program's own pages (and the captcha service's frame);
  // web, mail and telephone links go to the system browser, anything else is dropped.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer p) {
    // Returning FALSE leaves the decision to WebKit's default handling; every response is treated
    // that way.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* self = static_cast<GtkPlatform*>(p);
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string& captcha = self->setup_.config->build.captcha_origin;
    bool stays = uri.starts_with(std::string(kAppOrigin) + "/") || uri.starts_with("about:") ||
                 uri.starts_with("blob:") || (!captcha.empty() && uri.starts_with(captcha + "/"));
    // Only a plain navigation that stays on an allowed page is let through. A new-window request
    // is always ignored, even for such a page, and only http(s), mailto and tel addresses go to
    // the system.
    if (stays && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    webkit_policy_decision_ignore(decision);
    // A failure of the system opener is ignored.
    if (opener_allows(uri)) (void)system_opener().open_url(uri);
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    // A new page has to take over the close button again.
    if (event == WEBKIT_LOAD_STARTED) self->close_intercepted_ = false;
    // The test channel exists only when its environment variable was set during build.
    if (event == WEBKIT_LOAD_FINISHED && self->test_channel_) self->test_channel_->page_loaded();
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    // Closing never ends the program by itself: the interface decides, and without
    // the interface (a page that failed to load) the window only hides.
    if (self->close_intercepted_)
      self->emit("closeRequested", Json::object());
    else
      (void)self->main_->hide();
    // Returning TRUE stops GTK from destroying the window.
    return TRUE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer p) {
    static_cast<GtkPlatform*>(p)->main_->state_ = e->new_window_state;
    // Returning FALSE lets GTK's default handling run as well.
    return FALSE;
  }
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer p) {
    static_cast<GtkPlatform*>(p)->emit("focusChanged", true);
    return FALSE;
  }
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer p) {
    static_cast<GtkPlatform*>(p)->emit("focusChanged", false);
    return FALSE;
  }
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    // configure-event also fires when the window moves, so an event is sent only when the size
    // changes.
    if (e->width != self->width_ || e->height != self->height_) {
      self->width_ = e->width;
      self->height_ = e->height;
      self->emit("resized", Json{{"width", e->width}, {"height", e->height}});
    }
    return FALSE;
  }

  static void on_menu_item(GtkMenuItem* item, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "velkor-id"));
    if (id != nullptr && self->tray_actions_ != nullptr) on_tray_menu(id, *self->tray_actions_);
  }

  static gboolean on_instance_ready(gint, GIOCondition, gpointer p) {
    auto* self = static_cast<GtkPlatform*>(p);
    // poll reports whether a second start arrived. G_SOURCE_CONTINUE keeps the fd watched for the
    // rest of the run.
    if (self->instance_->poll() && self->on_second_start_) self->on_second_start_();
    return G_SOURCE_CONTINUE;
  }

  int& argc_;
  char**& argv_;
  ShellSetup setup_;
  LibnotifyNotifier notifier_;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<GtkMainWindow> main_;
  AppIndicator* indicator_ = nullptr;
  TrayActions* tray_actions_ = nullptr;
  SingleInstance* instance_ = nullptr;
  std::function<void()> on_second_start_;
  std::unique_ptr<TestChannel> test_channel_;
  GThreadPool* pool_ = nullptr;
  // Set by the interface through intercept_close and cleared at each load start. It decides
  // whether the close button asks the page or hides the window.
  bool close_intercepted_ = false;
  int width_ = 0, height_ = 0;
  // Atomic because quit may store it from another thread while run reads it after the loop.
  std::atomic<int> exit_code_{0};
};

}  // namespace

// The caller's argc and argv are passed by reference, so GTK's option removal in build reaches
// them.
std::unique_ptr<Platform> make_platform(int& argc, char**& argv) { return std::make_unique<GtkPlatform>(argc, argv); }

}  // namespace velkor::desktop
