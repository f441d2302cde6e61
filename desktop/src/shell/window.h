// The program's windows as the shell logic sees them; the platform layer implements
// them over the window system. Main thread only.
#pragma once

#include <string_view>

#include "common/result.h"

namespace velkor::desktop {

class Window {
 public:
  virtual ~Window() = default;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status focus() = 0;
  virtual Status hide() = 0;
  virtual Status set_title(std::string_view title) = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
};

class WindowLookup {
 public:
  virtual ~WindowLookup() = default;
  // nullptr when there is no window with that label.
  virtual Window* window(std::string_view label) = 0;
};

inline constexpr std::string_view kMainWindow = "main";

// Shows the main window, un-minimises it and gives it the keyboard focus. Each step is
// tried even when the one before failed; failures are ignored. No main window: nothing.
void bring_forward(WindowLookup& windows);

// What the tray reports. Only a released left click counts as a click on the icon.
struct TrayIconEvent {
  enum class Kind { kClick, kDoubleClick, kEnter, kLeave, kMove } kind;
  enum class Button { kLeft, kMiddle, kRight } button;
  bool released;
};

struct TrayActions {
  virtual ~TrayActions() = default;
  virtual void bring_forward() = 0;
  virtual void exit(int code) = 0;
};

inline constexpr std::string_view kTrayShow = "zeigen";
inline constexpr std::string_view kTrayQuit = "beenden";

// "beenden" ends the program with code 0, "zeigen" brings the window forward; other
// ids are ignored.
void on_tray_menu(std::string_view item_id, TrayActions& actions);
// A released left click brings the window forward; everything else is left to the system.
void on_tray_icon(const TrayIconEvent& event, TrayActions& actions);

}  // namespace velkor::desktop
