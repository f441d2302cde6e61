// Serves the built interface (web/dist) at "/": files by path, the index page for
// client routes, and /fassung.json. Paths are checked before any file access; nothing
// outside the root is ever read. The file table is read at start; thread-safe.
#pragma once

#include <map>
#include <string>

#include "platform/http/http_message.h"
#include "platform/web/security_headers.h"

namespace velkor::web {

struct BuildInfo {
  std::string version;  // "1.0.0"
  std::string git;      // commit or "unbekannt"
  std::string built;    // ISO 8601 time of the build
  std::string apikey;   // the installation's public key, so the interface needs no rebuild per installation
};

class StaticSite {
 public:
  // `root` may not exist (interface not built): then "/" answers a short German page.
  StaticSite(std::string root, BuildInfo build, SecurityOptions security);

  // GET or HEAD of a path that no API route took.
  http::HttpResponse serve(const http::HttpRequest& request) const;

 private:
  struct File {
    std::string content_type;
    std::string body;
  };
  http::HttpResponse answer(int status, const File& file, bool immutable) const;

  std::string root_;
  BuildInfo build_;
  SecurityOptions security_;
  std::map<std::string, File, std::less<>> files_;  // "/index.html" → content
};

}  // namespace velkor::web
