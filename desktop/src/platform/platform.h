// What the program needs from the operating system's desktop: a main window with the
// system web view showing the embedded interface, a tray icon, the event loop, and
// the opener, notifications and facts about the system. One implementation per
// system (linux/: GTK 3, WebKitGTK 4.1, ayatana app indicator, libnotify, GIO). All
// members are called on the main thread unless stated otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app_config.h"
#include "assets/asset_table.h"
#include "shell/bridge.h"
#include "shell/window.h"

namespace velkor::desktop {

class SingleInstance;

struct ShellSetup {
  const AppConfig* config = nullptr;
  const AssetTable* assets = nullptr;
  Bridge* bridge = nullptr;
  Json page_facts;        // copied onto window.velkorBridge
  std::string icon_path;  // the program's icon as a file (window and tray)
};

class Platform : public WindowLookup {
 public:
  // The window system, then the main window ("main", 1400 × 900, at least 900 × 600)
  // with the web view on the embedded interface. Error detail: what failed.
  virtual Status build(const ShellSetup& setup) = 0;
  // The tray icon with its menu ("zeigen" "Öffnen", "beenden" "Beenden").
  virtual Status create_tray(TrayActions& actions) = 0;
  // Calls `on_second_start` on the main thread whenever another start hands over.
  virtual void watch_instance(SingleInstance& instance, std::function<void()> on_second_start) = 0;
  // Runs the event loop until quit(); answers the exit code.
  virtual int run() = 0;
  // Ends the event loop; safe from any thread.
  virtual void quit(int code) = 0;
  // From now on the window's close button is the interface's business.
  virtual void intercept_close() = 0;
  // Runs `work` on a worker thread and `done` with its result on the main thread.
  virtual void run_blocking(std::function<Result<Json>()> work, Reply done) = 0;
  // Hands an event to the interface's listeners.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  virtual Notifier& notifier() = 0;
};

std::unique_ptr<Platform> make_platform(int& argc, char**& argv);

// The system's opener (thread-safe). With VELKOR_DESKTOP_OEFFNEN_PROTOKOLL set to a
// file, it writes each address there instead of opening it (for tests on machines
// where opening would start programs).
Opener& system_opener();

// Host name and the static facts of the system (platform, version, arch, family,
// type, eol, exeExtension).
Json os_facts();

}  // namespace velkor::desktop
