// A test hook (VELKOR_DESKTOP_TESTKANAL=1): each line on standard input is the body
// of an async JavaScript function, run in the loaded page; each answer is one JSON
// line on standard output, {"wert": …} or {"fehler": "…"}. The end-to-end test and the
// start-up benchmark drive the real program through it. Main thread only.
#pragma once

#include <memory>

typedef struct _WebKitWebView WebKitWebView;

namespace velkor::desktop {

class TestChannel {
 public:
  virtual ~TestChannel() = default;
  // The page finished loading: lines may run from now on.
  virtual void page_loaded() = 0;
};

std::unique_ptr<TestChannel> start_test_channel(WebKitWebView* view);

}  // namespace velkor::desktop
