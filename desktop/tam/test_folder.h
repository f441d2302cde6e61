// Test twins for the company folder: a temporary directory that removes itself, a
// monotonic clock that moves only when told, and a World over both with a TAM folder
// and session helpers. One test thread at a time.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tam/world.h"

namespace velkor::tam {

class TempFolder {
 public:
  explicit TempFolder(const char* base = nullptr) {
    std::string dir = base != nullptr ? base : std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = dir + "/tam-test-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? std::filesystem::canonical(made).string() : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }

  void dir(const std::string& rel) const { std::filesystem::create_directories(at(rel)); }
  void file(const std::string& rel, const std::string& content = "") const {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << content;
  }
  void link(const std::string& target, const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    std::filesystem::create_symlink(target, at(rel));
  }

 private:
  std::string path_;
};

class FakeTicker final : public MonotonicClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return at_; }
  void advance(std::chrono::steady_clock::duration by) { at_ += by; }

 private:
  std::chrono::steady_clock::time_point at_{std::chrono::hours(1000)};
};

// The real disk with twists for a test: steps that run when the first or a given
// directory is listed, and directories whose listing fails.
class ScriptedFs final : public FolderFs {
 public:
  PosixFolderFs real;
  mutable std::function<void()> on_first_list;
  mutable std::map<std::string, std::function<void()>> on_list_of;  // once per directory
  std::vector<std::string> unlistable;

  Result<std::vector<DirEntry>> list(const std::string& dir) const override {
    if (on_first_list) std::exchange(on_first_list, nullptr)();
    if (auto it = on_list_of.find(dir); it != on_list_of.end()) std::exchange(it->second, [] {})();
    for (const auto& u : unlistable)
      if (u == dir) return make_error("io", "", "Permission denied");
    return real.list(dir);
  }
  Result<uint64_t> count(const std::string& dir) const override { return real.count(dir); }
  Result<std::string> canonical(const std::string& p) const override { return real.canonical(p); }
  PathKind kind(const std::string& p) const override { return real.kind(p); }
  Result<std::string> read_prefix(const std::string& p, size_t n) const override { return real.read_prefix(p, n); }
  Result<OpenedFile> read_resolved(const std::string& p, size_t n) const override { return real.read_resolved(p, n); }
  Status create_directories(const std::string& p) override { return real.create_directories(p); }
  Status write_file(const std::string& p, std::string_view b) override { return real.write_file(p, b); }
  Status rename(const std::string& f, const std::string& to) override { return real.rename(f, to); }
};

// 2026-03-01 12:00:00 UTC.
inline constexpr int64_t kTestNow = 1772366400;

// A World on a temporary folder: home/ (profile), data/ (settings and keys), mounts
// as set by the test, and the identity "pc1" / "eva".
struct TestWorld {
  TempFolder tmp;
  PosixFolderFs fs;
  FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(kTestNow))};
  FakeTicker ticker;
  Identity identity{"pc1", "eva"};
  std::vector<std::string> mounts;
  VisibilityRules rules;

  TestWorld() {
    tmp.dir("home");
    tmp.dir("data");
  }

  World world() {
    World w;
    w.fs = &fs;
    w.clock = &clock;
    w.ticker = &ticker;
    std::string data = tmp.at("data");
    w.settings_dir = [data]() -> std::optional<std::string> { return data + "/de.velkor.desktop"; };
    w.key_dir = [data]() -> std::optional<std::string> { return data + "/TAM-Schleuse"; };
    std::string home = tmp.at("home");
    w.profile = [home]() -> std::optional<std::string> { return home; };
    w.drive_roots = [this] { return mounts; };
    w.identity = [this] { return identity; };
    w.rules = rules;
    return w;
  }

  // A TAM folder at `rel` with its three markers.
  std::string tam_folder(const std::string& rel) const {
    tmp.file(rel + "/START-HIER.md", "# Start\n");
    tmp.dir(rel + "/00-ZENTRALE");
    tmp.dir(rel + "/40-SHOPS");
    return tmp.at(rel);
  }

  std::string session_path(const std::string& root) const {
    return root + "/00-ZENTRALE/schleuse/sitzungen/" + identity.host + "-" + identity.user + ".json";
  }
  void write_session(const std::string& root, const std::string& json) const {
    std::filesystem::create_directories(std::filesystem::path(session_path(root)).parent_path());
    std::ofstream(session_path(root)) << json;
  }
  void write_key() const { tmp.file("data/TAM-Schleuse/" + identity.host + "-" + identity.user + ".json", "{}"); }
  // A session valid for `minutes` from the test's now, with its key.
  void open_gate(const std::string& root, int minutes = 90) const {
    int64_t until = kTestNow + minutes * 60;
    std::time_t t = static_cast<std::time_t>(until);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    write_session(root, std::string(R"({"gueltig-bis":")") + text + R"x(","kennung":"Eva (Laptop)"})x");
    write_key();
  }
};

}  // namespace velkor::tam
