/*
 * Routes tray menu ids and tray icon events to TrayActions, and brings the main window forward by
 * trying show, unminimize and focus in turn with each Status discarded.
 */
#include "shell/window.h"

namespace velkor::desktop {

void bring_forward(WindowLookup& windows) {
  Window* w = windows.window(kMainWindow);
  if (w == nullptr) return;
  (void)w->show();
  (void)w->unminimize();
  (void)w->focus();
}

void on_tray_menu(std::string_view item_id, TrayActions& actions) {
  if (item_id == kTrayQuit)
    actions.exit(0);
  else if (item_id == kTrayShow)
    actions.bring_forward();
}

void on_tray_icon(const TrayIconEvent& e, TrayActions& actions) {
  // Double clicks, hovering, other buttons and a press without release are all ignored.
  if (e.kind == TrayIconEvent::Kind::kClick && e.button == TrayIconEvent::Button::kLeft && e.released) {
    actions.bring_forward();
  }
}

}  // namespace velkor::desktop
