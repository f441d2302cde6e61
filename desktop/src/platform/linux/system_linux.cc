// Opener over GIO's default applications and the system facts from uname; no GTK, so
// `velkor-desktop --befehl` uses them without a display.
#include <gio/gio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/platform.h"

namespace velkor::desktop {
namespace {

class GioOpener final : public Opener {
 public:
  // A path GLib cannot turn into a file URI fails here, before anything is launched.
  Status open_file(const std::string& path) override {
    GError* error = nullptr;
    char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) return failure(error);
    Status s = open_uri(uri);
    g_free(uri);
    return s;
  }
  Status open_url(const std::string& url) override { return open_uri(url); }

 private:
  // Takes ownership of error and frees it; a null error still yields a message.
  static Status failure(GError* error) {
    std::string text = error ? error->message : "unbekannter Fehler";
    if (error) g_error_free(error);
    return make_error("open", "", text);
  }

  Status open_uri(const std::string& uri) {
    // Only a set, non-empty variable switches to logging; the mutex serialises appends from
    // threads that share the single opener.
    if (const char* log = std::getenv("VELKOR_DESKTOP_OEFFNEN_PROTOKOLL"); log && *log) {
      std::lock_guard lock(mu_);
      std::ofstream(log, std::ios::app) << uri << '\n';
      return ok_status();
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return failure(error);
    return ok_status();
  }

  std::mutex mu_;
};

}  // namespace

Opener& system_opener() {
  // A function-local static, built once on first use; C++ makes that first construction safe
  // across threads.
  static GioOpener opener;
  return opener;
}

Json os_facts() {
  // utsname is zeroed beforehand, so its fields read as empty strings if uname fails.
  utsname u{};
  ::uname(&u);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return Json{{"hostname", host}, {"platform", "linux"}, {"version", u.release}, {"arch", u.machine},
              {"family", "unix"}, {"type", "Linux"},     {"eol", "\n"},          {"exeExtension", ""}};
}

}  // namespace velkor::desktop
