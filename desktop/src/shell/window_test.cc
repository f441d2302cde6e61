/*
 * Checks that bring_forward tries all three window steps whether or not they fail and does nothing
 * without a main window, and that tray menu ids and icon events lead to the right TrayActions call
 * or to none.
 */
#include "shell/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/fake_window.h"

namespace velkor::desktop {
namespace {

TEST(BringForward, TriesEveryStepEvenWhenOneFails) {
  FakeWindows windows;
  bring_forward(windows);
  EXPECT_EQ(windows.main.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  windows.main.calls.clear();
  // With every step failing, the later steps are still called.
  windows.main.fail = true;
  bring_forward(windows);
  EXPECT_EQ(windows.main.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  windows.has_main = false;
  windows.main.calls.clear();
  bring_forward(windows);
  EXPECT_TRUE(windows.main.calls.empty());
}

struct RecordingActions final : TrayActions {
  std::vector<std::string> done;
  void bring_forward() override { done.push_back("forward"); }
  void exit(int code) override { done.push_back("exit " + std::to_string(code)); }
};

TEST(Tray, MenuAndIconEvents) {
  using Kind = TrayIconEvent::Kind;
  using Button = TrayIconEvent::Button;
  struct Case {
    std::string menu_id;  // empty: an icon event
    TrayIconEvent icon;
    std::string expected;  // empty: ignored
  } cases[] = {
      {"beenden", {}, "exit 0"},
      {"zeigen", {}, "forward"},
      {"anderes", {}, ""},
      {"", {Kind::kClick, Button::kLeft, true}, "forward"},
      {"", {Kind::kClick, Button::kLeft, false}, ""},
      {"", {Kind::kClick, Button::kRight, true}, ""},
      {"", {Kind::kDoubleClick, Button::kLeft, true}, ""},
      {"", {Kind::kEnter, Button::kLeft, true}, ""},
  };
  // A fresh RecordingActions for each case, so each case sees at most the one action it expects.
  for (const auto& c : cases) {
    RecordingActions actions;
    if (!c.menu_id.empty())
      on_tray_menu(c.menu_id, actions);
    else
      on_tray_icon(c.icon, actions);
    // An empty expectation means the event must cause no action at all; the failure message names
    // the menu id and the icon kind.
    EXPECT_EQ(actions.done, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected})
        << c.menu_id << static_cast<int>(c.icon.kind);
  }
}

}  // namespace
}  // namespace velkor::desktop
