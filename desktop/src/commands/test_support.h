// Small twins shared by the desktop tests: an environment from a map and an opener
// that records what it was asked to open (and can refuse).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/opener.h"
#include "commands/user_dirs.h"

namespace velkor::desktop {

inline EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

class RecordingOpener final : public Opener {
 public:
  std::vector<std::string> opened;
  std::string refuse;  // when set, every call fails with this text

  Status open_file(const std::string& path) override { return record("file:" + path); }
  Status open_url(const std::string& url) override { return record(url); }

 private:
  Status record(const std::string& what) {
    if (!refuse.empty()) return make_error("open", "", refuse);
    opened.push_back(what);
    return ok_status();
  }
};

}  // namespace velkor::desktop
