/*
 * Table-driven checks of the helpers in paths.h: each case feeds in a literal and compares the
 * exact output, including the order of the search bases, the lossy replacement of invalid bytes
 * and the filtering of a sample mount table. No test touches the file system; windows_drive_roots
 * gets a lambda in place of the directory test.
 */
#include "tam/paths.h"

#include <gtest/gtest.h>

namespace velkor::tam {
namespace {

TEST(Paths, DisplayForm) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"(\\?\C:\Users\eva\Meine Ablage\TAM)", R"(C:\Users\eva\Meine Ablage\TAM)"},
      {R"(\\?\UNC\server\freigabe\TAM)", R"(\\server\freigabe\TAM)"},
      {R"(\\server\freigabe)", R"(\\server\freigabe)"},
      {"/home/eva/GoogleDrive/TAM", "/home/eva/GoogleDrive/TAM"},
      {"/home/eva/caf\xE9", "/home/eva/caf\xEF\xBF\xBD"},
  };
  // The streamed input names the failing case. The last case shows a lone byte 0xE9 replaced by a
  // single U+FFFD.
  for (const auto& c : cases) EXPECT_EQ(display_form(c.in), c.out) << c.in;
}

TEST(Paths, LossyUtf8ReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Grüße €", "Grüße €"},
      {"a\xC3", "a\xEF\xBF\xBD"},                                // cut sequence at the end
      {"\xE2\x82x", "\xEF\xBF\xBDx"},                            // one replacement for the truncated part
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  // Covers a sequence cut at the end, one replacement for a cut three-byte prefix, one per byte
  // for overlong and surrogate forms, and a valid four-byte sequence kept intact.
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out);
}

TEST(Paths, KeyBelowComparesSegments) {
  struct Case {
    std::string root, path;
    std::optional<std::string> key;
  } cases[] = {
      {"/d/tam", "/d/tam", ""},
      {"/d/tam", "/d/tam/a/b.md", "a/b.md"},
      {"/d/tam", "/d/tam-alt/a.md", std::nullopt},
      {"/d/tam", "/d/ta", std::nullopt},
      {"/d/tam", "/etc/passwd", std::nullopt},
      {"/", "/etc/passwd", "etc/passwd"},
  };
  // "/d/ta" is a string prefix of the root but not below it, and "/d/tam-alt" shares the string
  // prefix without sharing the segment.
  for (const auto& c : cases) EXPECT_EQ(key_below(c.root, c.path), c.key) << c.path;
}

TEST(Paths, PathAndAncestors) {
  EXPECT_EQ(path_and_ancestors("/a/b/c", 14), (std::vector<std::string>{"/a/b/c", "/a/b", "/a", "/"}));
  // The limit counts the path itself, so 2 gives the path and one parent.
  EXPECT_EQ(path_and_ancestors("/a/b/c", 2), (std::vector<std::string>{"/a/b/c", "/a/b"}));
}

TEST(Paths, SearchBasesInOrder) {
  auto bases = search_bases(std::string(R"(C:\Users\eva)"), {"C:\\", "G:\\"}, '\\');
  // 16 profile/drive folder/sub-folder bases, 4 profile/sub-folder bases, and 5 for each of the
  // two roots.
  ASSERT_EQ(bases.size(), 16u + 4u + 2u * 5u);
  EXPECT_EQ(bases[0].path, R"(C:\Users\eva\Google Drive-Streaming\Meine Ablage)");
  // Index 3 is the last sub-folder of the first drive folder name, which shows that the sub-folder
  // loop is the inner one.
  EXPECT_EQ(bases[3].path, R"(C:\Users\eva\Google Drive-Streaming\Shared drives)");
  EXPECT_EQ(bases[15].path, R"(C:\Users\eva\Google Drive Streaming\Shared drives)");
  EXPECT_EQ(bases[16].path, R"(C:\Users\eva\Meine Ablage)");
  // Index 20 is the first base after the 20 profile entries: the first drive root with the first
  // sub-folder.
  EXPECT_EQ(bases[20], (SearchBase{R"(C:\Meine Ablage)", false}));
  // 20 plus 4 sub-folders puts the first root itself at index 24, flagged drive_root.
  EXPECT_EQ(bases[24], (SearchBase{"C:\\", true}));
  // The last index, 29, is the second root itself.
  EXPECT_EQ(bases[29], (SearchBase{"G:\\", true}));

  // Without a profile only the drive-root bases remain, joined with '/'.
  auto linux_bases = search_bases(std::nullopt, {"/media/eva/DRIVE"}, '/');
  EXPECT_EQ(linux_bases.front().path, "/media/eva/DRIVE/Meine Ablage");
  EXPECT_EQ(linux_bases.back(), (SearchBase{"/media/eva/DRIVE", true}));
}

TEST(Paths, WindowsDriveRoots) {
  // The stub reports only C and G as directories; the result keeps letter order.
  auto roots = windows_drive_roots([](const std::string& r) { return r == "C:\\" || r == "G:\\"; });
  EXPECT_EQ(roots, (std::vector<std::string>{"C:\\", "G:\\"}));
}

TEST(Paths, WindowsReparsePointsAndLocalFolders) {
  struct Case {
    uint32_t tag;
    bool surrogate;
  } cases[] = {
      {0xA000000Cu, true},   // symbolic link
      {0xA0000003u, true},   // junction (mount point)
      {0x9000001Au, false},  // cloud file placeholder
      {0x80000013u, false},  // deduplicated file
      {0x8000001Bu, false},  // application execution alias
  };
  // Tags whose top nibble is 0xA have bit 29 set and count as surrogates; the 0x9 and 0x8 tags
  // leave it clear.
  for (const auto& c : cases) EXPECT_EQ(is_name_surrogate(c.tag), c.surrogate) << std::hex << c.tag;
  EXPECT_EQ(windows_local_folder(std::string(R"(C:\Users\eva\AppData\Local)"), "TAM-Schleuse"),
            R"(C:\Users\eva\AppData\Local\TAM-Schleuse)");
  // An absent LOCALAPPDATA gives no folder.
  EXPECT_EQ(windows_local_folder(std::nullopt, "TAM-Schleuse"), std::nullopt);
}

TEST(Paths, TrimsUnicodeWhiteSpace) {
  // Trims ASCII and multi-byte white space at both ends and leaves the path untouched.
  EXPECT_EQ(trim_white_space(" \t\xC2\xA0/home/eva/TAM\xE2\x80\x83\n"), "/home/eva/TAM");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80"), "");
  // Inner white space and a multi-byte letter at the start survive.
  EXPECT_EQ(trim_white_space("ä b"), "ä b");
}

TEST(Paths, MountPointsLeaveOutTheSystem) {
  std::string table =
      "/dev/vda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/sdb1 /run/media/eva/USB\\040Stick vfat rw 0 0\n"
      "gdrive: /home/eva/GoogleDrive fuse.rclone rw 0 0\n"
      "/dev/vda2 /boot/efi vfat rw 0 0\n"
      "/dev/vda1 / ext4 rw 0 0\n";
  // The second "/" is dropped as a duplicate, and the proc line is dropped by its type. "/run" and
  // "/run/user/1000" fall under "/run", and "/boot/efi" under "/boot". The escaped "\040" becomes
  // a space.
  EXPECT_EQ(mount_points(table), (std::vector<std::string>{"/", "/run/media/eva/USB Stick", "/home/eva/GoogleDrive"}));
}

}  // namespace
}  // namespace velkor::tam
