// A window twin for tests: records the calls, and each step can be made to fail.
#pragma once

#include <string>
#include <vector>

#include "shell/window.h"

namespace velkor::desktop {

// Records the calls; each step can be made to fail.
class FakeWindow final : public Window {
 public:
  std::vector<std::string> calls;
  bool fail = false;
  Status step(const char* what) {
    calls.push_back(what);
    if (fail) return make_error("window", "", what);
    return ok_status();
  }
  Status show() override { return step("show"); }
  Status unminimize() override { return step("unminimize"); }
  Status focus() override { return step("focus"); }
  Status hide() override { return step("hide"); }
  Status set_title(std::string_view) override { return step("set_title"); }
  bool is_minimized() const override { return minimized; }
  bool is_visible() const override { return visible; }
  bool minimized = false, visible = true;
};

class FakeWindows final : public WindowLookup {
 public:
  FakeWindow main;
  bool has_main = true;
  Window* window(std::string_view label) override { return label == "main" && has_main ? &main : nullptr; }
};

}  // namespace velkor::desktop
