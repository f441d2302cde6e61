// The command bridge between the interface and the program. A message is a JSON
// object with an operation ("op") and its fields; the answer is a JSON value or a
// German message. The operations below are the whole permission set: anything else is
// refused. Local commands run through run_blocking so that the window never waits on
// the disk. Main thread only; replies may come later, but always on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/autostart.h"
#include "commands/command_table.h"
#include "commands/opener.h"
#include "shell/window.h"

namespace velkor::desktop {

struct Notice {
  std::string id;  // chosen by the interface, reported back with the action
  std::string title;
  std::string body;
  std::vector<std::pair<std::string, std::string>> actions;  // id, label
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Status show(const Notice& notice) = 0;
};

using Reply = std::function<void(Result<Json>)>;

struct BridgeServices {
  const CommandTable* commands;
  WindowLookup* windows;
  Opener* opener;
  Autostart* autostart;
  Notifier* notifier;
  std::function<void(int code)> exit;
  std::function<void()> restart;
  std::function<Json()> os_facts;
  // The interface takes over the window's close request (it answers with its own dialog).
  std::function<void()> intercept_close;
  // Runs `work` off the main thread and hands its result to `done` on the main thread.
  std::function<void(std::function<Result<Json>()> work, Reply done)> run_blocking;
};

// The operations the interface may call, for the injected script and for tests.
const std::vector<std::string>& bridge_operations();

class Bridge {
 public:
  explicit Bridge(BridgeServices services) : s_(std::move(services)) {}

  // Handles one message (JSON text). Calls `reply` exactly once, at once or later.
  // Errors: "Die Nachricht an das Programm war unlesbar.", "Nicht erlaubt: „op“.",
  // the command's own message, or the operation's message.
  void handle(std::string_view message, Reply reply);

 private:
  BridgeServices s_;
};

}  // namespace velkor::desktop
