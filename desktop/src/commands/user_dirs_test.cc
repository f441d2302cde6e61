/*
 * Tests download_folder against a table of user-dirs.dirs contents, run on an in-memory file
 * system with HOME set to "/home/eva". A second test covers a value taken from XDG_CONFIG_HOME,
 * the error when HOME is missing, and the fallbacks of data_home and config_home.
 */
#include "commands/user_dirs.h"

#include <gtest/gtest.h>

#include "commands/memory_file_system.h"
#include "commands/test_support.h"

namespace velkor::desktop {
namespace {

// The cases cover a missing file, a "$HOME" path after another key, an absolute path, the
// switched-off "$HOME/", an unquoted value, and an escaped quote.
TEST(DownloadFolder, FromUserDirsOrHome) {
  struct Case {
    std::string user_dirs;  // content of ~/.config/user-dirs.dirs, empty: no file
    std::string expected;
  } cases[] = {
      {"", "/home/eva/Downloads"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads neu\"\n",
       "/home/eva/Downloads neu"},
      {"XDG_DOWNLOAD_DIR=\"/daten/ablage\"\n", "/daten/ablage"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/eva/Downloads"},  // switched off
      {"XDG_DOWNLOAD_DIR=relativ\n", "/home/eva/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Anf\\\"uehrung\"\n", "/home/eva/Anf\"uehrung"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    // An empty case writes no file, so read_file fails and the default folder is returned.
    if (!c.user_dirs.empty()) fs.files["/home/eva/.config/user-dirs.dirs"] = c.user_dirs;
    auto dir = download_folder(env_of({{"HOME", "/home/eva"}}), fs);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(*dir, c.expected) << c.user_dirs;
  }
}

TEST(DownloadFolder, ConfigHomeAndMissingHome) {
  MemoryFileSystem fs;
  fs.files["/cfg/user-dirs.dirs"] = "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n";
  // Only XDG_CONFIG_HOME is set. The absolute path in the file needs no HOME, so the lookup still
  // succeeds.
  EXPECT_EQ(*download_folder(env_of({{"XDG_CONFIG_HOME", "/cfg"}}), fs), "/srv/dl");
  // With no variables at all, config_home fails, the file is never read, and the fallback reports
  // that HOME is missing.
  auto none = download_folder(env_of({}), fs);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().detail, "HOME ist nicht gesetzt");
  EXPECT_EQ(*data_home(env_of({{"HOME", "/h"}})), "/h/.local/share");
  // The relative XDG_CONFIG_HOME is ignored in favour of HOME.
  EXPECT_EQ(*config_home(env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "relativ"}})), "/h/.config");
}

}  // namespace
}  // namespace velkor::desktop
