/*
 * Runs Autostart against an in-memory file system: switching on and off, entries switched off by
 * the desktop, error texts, and the two-layer quoting of Exec.
 */
#include "commands/autostart.h"

#include <gtest/gtest.h>

#include "commands/memory_file_system.h"
#include "commands/test_support.h"

namespace velkor::desktop {
namespace {

// The entry path config_home gives in these tests for HOME=/home/eva and the id de.velkor.test.
constexpr const char* kEntry = "/home/eva/.config/autostart/de.velkor.test.desktop";

TEST(Autostart, EnableAndDisableTheSessionEntry) {
  MemoryFileSystem fs;
  Autostart a(fs, env_of({{"HOME", "/home/eva"}}), "de.velkor.test", "/opt/Velkor Programm/velkor-desktop");
  EXPECT_FALSE(*a.is_enabled());
  ASSERT_TRUE(a.enable().ok());
  EXPECT_TRUE(*a.is_enabled());
  // A space only needs the surrounding quotes, with no backslash.
  EXPECT_NE(fs.files[kEntry].find("\nExec=\"/opt/Velkor Programm/velkor-desktop\"\n"), std::string::npos);
  ASSERT_TRUE(a.enable().ok());  // twice is fine
  ASSERT_TRUE(a.disable().ok());
  EXPECT_FALSE(*a.is_enabled());
  EXPECT_TRUE(a.disable().ok());  // no entry is not an error
}

TEST(Autostart, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  MemoryFileSystem fs;
  Autostart a(fs, env_of({{"HOME", "/home/eva"}}), "de.velkor.test", "/usr/bin/velkor-desktop");
  // Hidden=true appended after a complete, enabled entry still turns it off.
  fs.files[kEntry] = a.entry_text() + "Hidden=true\n";
  EXPECT_FALSE(*a.is_enabled());
  fs.files[kEntry] = "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n";
  EXPECT_FALSE(*a.is_enabled());
}

TEST(Autostart, FailuresSayWhat) {
  MemoryFileSystem fs;
  // Every write fails, and the file system's error detail ends up in the message.
  fs.read_only = true;
  Autostart a(fs, env_of({{"HOME", "/home/eva"}}), "de.velkor.test", "/usr/bin/velkor-desktop");
  auto on = a.enable();
  ASSERT_FALSE(on.ok());
  EXPECT_EQ(on.error().message, "Autostart ließ sich nicht einschalten: Read-only file system");
  // An empty environment has no HOME, so the entry path itself cannot be built.
  Autostart homeless(fs, env_of({}), "de.velkor.test", "/usr/bin/velkor-desktop");
  EXPECT_EQ(homeless.is_enabled().error().message, "Autostart nicht lesbar: HOME ist nicht gesetzt");
}

TEST(DesktopExecQuote, EscapesForExecAndForTheStringValue) {
  struct Case {
    std::string path, exec;
  } cases[] = {
      {"/usr/bin/velkor-desktop", "\"/usr/bin/velkor-desktop\""},
      {"/opt/a b/v", "\"/opt/a b/v\""},
      {"/opt/$HOME/`x`/\"q\"", "\"/opt/\\\\$HOME/\\\\`x\\\\`/\\\\\"q\\\\\"\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_quote(c.path), c.exec) << c.path;
}

}  // namespace
}  // namespace velkor::desktop
