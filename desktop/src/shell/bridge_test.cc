/*
 * Drives Bridge::handle with JSON message text against fakes and checks the exact answer text that
 * reply_text makes of each reply. The fixture wires BridgeServices to a command table holding one
 * echo command, recording window, opener and notifier fakes, an Autostart over an in-memory file
 * system, and callbacks that log process events into `events`. The blocking runner does the work
 * at once on the calling thread, so every reply arrives before handle returns and `call` can read
 * it straight away.
 */
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include "commands/memory_file_system.h"
#include "commands/test_support.h"
#include "shell/bridge_script.h"
#include "shell/fake_window.h"

namespace velkor::desktop {
namespace {

// Keeps each notice it is asked to show and always reports success, so a test can inspect what the
// bridge built from the message.
class RecordingNotifier final : public Notifier {
 public:
  std::vector<Notice> shown;
  Status show(const Notice& n) override {
    shown.push_back(n);
    return ok_status();
  }
};

class BridgeTest : public ::testing::Test {
 protected:
  CommandTable commands;
  FakeWindows windows;
  RecordingOpener opener;
  MemoryFileSystem fs;
  // Autostart works on the in-memory file system with a fixed HOME, so its state starts disabled
  // in each test.
  Autostart autostart{fs, env_of({{"HOME", "/home/eva"}}), "de.velkor.test", "/usr/bin/velkor-desktop"};
  RecordingNotifier notifier;
  std::vector<std::string> events;
  int blocking_runs = 0;
  Bridge bridge{BridgeServices{&commands, &windows, &opener, &autostart, &notifier,
                               [this](int code) { events.push_back("exit " + std::to_string(code)); },
                               [this] { events.push_back("restart"); },
                               [] {
                                 return Json{{"platform", "linux"}};
                               },
                               [this] { events.push_back("intercept_close"); },
                               [this](std::function<Result<Json>()> work, Reply done) {
                                 ++blocking_runs;
                                 done(work());
                               }}};

  void SetUp() override {
    // echo returns its text argument `wert` unchanged, which makes the success answer easy to
    // predict, and its declared argument is what lets a call without `wert` be refused.
    commands.add({"echo", {{"wert", ArgType::kText}}, [](const Json& a) -> Result<Json> { return a["wert"]; }});
  }

  // The answer text as the page receives it.
  std::string call(const Json& message) {
    std::string answer;
    int replies = 0;
    bridge.handle(message.dump(), [&](Result<Json> r) {
      answer = reply_text(r);
      ++replies;
    });
    // Every message, even an unreadable one, must get exactly one reply; a second or a missing
    // reply fails here.
    EXPECT_EQ(replies, 1) << message;
    return answer;
  }
};

TEST_F(BridgeTest, CommandsRunOffTheMainThreadAndAnswerJsonOrAMessage) {
  EXPECT_EQ(call({{"op", "invoke"}, {"name", "echo"}, {"args", {{"wert", "hallo"}}}}), R"({"wert":"hallo"})");
  EXPECT_EQ(blocking_runs, 1);
  // The missing argument is found inside the queued work: this call raises blocking_runs to 2.
  EXPECT_EQ(call({{"op", "invoke"}, {"name", "echo"}, {"args", Json::object()}}),
            R"({"fehler":"Für „echo“ fehlt das Argument „wert“."})");
  // A name outside the table is refused before any work is queued.
  EXPECT_EQ(call({{"op", "invoke"}, {"name", "rm"}}), R"({"fehler":"Unbekannter Befehl: „rm“."})");
  EXPECT_EQ(blocking_runs, 2);
}

TEST_F(BridgeTest, RefusesWhatIsNotInThePermissionSet) {
  EXPECT_EQ(call({{"op", "shell.execute"}, {"cmd", "ls"}}), R"({"fehler":"Nicht erlaubt: „shell.execute“."})");
  EXPECT_EQ(call({{"op", "window.close"}}), R"({"fehler":"Nicht erlaubt: „window.close“."})");
  // A message without "op" gets the same unreadable answer as text that is not JSON at all.
  EXPECT_EQ(call({{"name", "echo"}}), R"({"fehler":"Die Nachricht an das Programm war unlesbar."})");
  std::string answer;
  bridge.handle("{kein json", [&](Result<Json> r) { answer = reply_text(r); });
  EXPECT_EQ(answer, R"({"fehler":"Die Nachricht an das Programm war unlesbar."})");
}

TEST_F(BridgeTest, OpenerTakesOnlyWebMailAndTelephoneAddresses) {
  // The scheme is matched regardless of case, since "HTTP:" passes.
  for (const char* url : {"https://example.org/a", "HTTP://example.org", "mailto:a@b.de", "tel:+4930123"})
    EXPECT_EQ(call({{"op", "open_url"}, {"url", url}}), R"({"wert":null})") << url;
  // "http:" without "//", other schemes and the empty string are refused before the opener is
  // called; only the four accepted addresses reach it, as the count below shows.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://server/x", "http:evil", ""})
    EXPECT_EQ(call({{"op", "open_url"}, {"url", url}}), R"({"fehler":"Diese Adresse öffnet das Programm nicht."})")
        << url;
  EXPECT_EQ(opener.opened.size(), 4u);
}

TEST_F(BridgeTest, WindowAutostartNotificationsAndProcess) {
  windows.main.minimized = true;
  EXPECT_EQ(call({{"op", "window.is_minimized"}}), R"({"wert":true})");
  EXPECT_EQ(call({{"op", "window.set_title"}, {"title", "Rechnungen — Velkor"}}), R"({"wert":null})");
  EXPECT_EQ(call({{"op", "window.bring_forward"}}), R"({"wert":null})");
  // set_title is recorded first, then bring_forward's three steps in order; reading is_minimized
  // records nothing.
  EXPECT_EQ(windows.main.calls, (std::vector<std::string>{"set_title", "show", "unminimize", "focus"}));

  EXPECT_EQ(call({{"op", "autostart.is_enabled"}}), R"({"wert":false})");
  EXPECT_EQ(call({{"op", "autostart.enable"}}), R"({"wert":null})");
  EXPECT_EQ(call({{"op", "autostart.is_enabled"}}), R"({"wert":true})");

  EXPECT_EQ(call({{"op", "notification.permission_state"}}), R"({"wert":"granted"})");
  call({{"op", "notification.show"},
        {"id", "n1"},
        {"title", "Termin"},
        {"body", "in 10 Minuten"},
        {"actions", {{{"id", "oeffnen"}, {"title", "Öffnen"}}}}});
  ASSERT_EQ(notifier.shown.size(), 1u);
  // Actions reach the notifier as id/title pairs, with the title's non-ASCII text kept.
  EXPECT_EQ(notifier.shown[0].actions[0].second, "Öffnen");

  call({{"op", "window.intercept_close"}});
  call({{"op", "process.exit"}, {"code", 3}});
  call({{"op", "process.restart"}});
  EXPECT_EQ(events, (std::vector<std::string>{"intercept_close", "exit 3", "restart"}));
  EXPECT_EQ(call({{"op", "os.facts"}}), R"({"wert":{"platform":"linux"}})");

  // Without a main window, window operations answer with an error instead of touching the fake.
  windows.has_main = false;
  EXPECT_EQ(call({{"op", "window.hide"}}), R"({"fehler":"Das Fenster gibt es nicht mehr."})");
}

TEST(BridgeScript, CarriesEveryOperationItMayCall) {
  std::string script = bridge_script("(t) => Promise.resolve(t)", Json{{"server", "http://127.0.0.1:8080"}});
  // Each operation name the bridge may call must appear single-quoted in the script, and the facts
  // object is embedded as compact JSON.
  for (const auto& op : bridge_operations()) EXPECT_NE(script.find("'" + op + "'"), std::string::npos) << op;
  EXPECT_NE(script.find(R"({"server":"http://127.0.0.1:8080"})"), std::string::npos);
  // The emit call tests window.__velkorEmit before calling it, so an event sent before the page
  // defines it does nothing.
  EXPECT_EQ(emit_script("closeRequested", Json::object()),
            R"(window.__velkorEmit && window.__velkorEmit("closeRequested", {});)");
}

}  // namespace
}  // namespace velkor::desktop
