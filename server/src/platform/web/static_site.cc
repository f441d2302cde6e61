/*
 * Serves the built web interface entirely from memory. The constructor reads every regular file
 * under the root once into a table keyed by its "/"-prefixed relative path, with a content type
 * taken from the extension. serve answers only by lookups in that table, so a request never
 * touches the disk and a path that is not a key cannot reach any file. answer builds every
 * response, adding cache headers and the security headers.
 */
#include "platform/web/static_site.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velkor::web {
namespace {

namespace fs = std::filesystem;

// The lookup is case-sensitive, so ".PNG" gets no match and is served as application/octet-stream.
std::string content_type_for(const fs::path& p) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  };
  auto it = kTypes.find(p.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace

StaticSite::StaticSite(std::string root, BuildInfo build, SecurityOptions security)
    : root_(std::move(root)), build_(std::move(build)), security_(std::move(security)) {
  std::error_code ec;
  // A missing root, or a root that is not a directory, leaves the table empty; serve treats that
  // as the interface not being built.
  if (root_.empty() || !fs::is_directory(root_, ec)) return;
  // The built interface is small; reading it once keeps requests off the disk and
  // makes the path check a table lookup.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    // generic_string uses forward slashes, so the keys match URL paths on every platform:
    // root/assets/app.js becomes "/assets/app.js".
    std::string rel = "/" + fs::relative(it->path(), root_, ec).generic_string();
    files_[rel] = File{content_type_for(it->path()), buf.str()};
  }
}

http::HttpResponse StaticSite::answer(int status, const File& file, bool immutable) const {
  http::HttpResponse r;
  r.status = status;
  r.content_type = file.content_type;
  r.body = file.body;
  // Only the /assets/ files are cached for a year; every other entry, index.html included, gets
  // no-cache and is revalidated on each use.
  r.headers.emplace_back("Cache-Control", immutable ? "public, max-age=31536000, immutable" : "no-cache");
  add_security_headers(r, security_);
  return r;
}

http::HttpResponse StaticSite::serve(const http::HttpRequest& req) const {
  const std::string& path = req.decoded_path;
  // A built file with this name takes precedence. Otherwise the build info is generated, and the
  // apikey field appears only when it is set.
  if (path == "/fassung.json" && !files_.count(path)) {
    nlohmann::json j = {{"version", build_.version}, {"git", build_.git}, {"gebaut", build_.built}};
    if (!build_.apikey.empty()) j["apikey"] = build_.apikey;
    return answer(200, File{"application/json", j.dump()}, false);
  }
  // "/" is looked up as /index.html, and a hit under /assets/ is marked immutable.
  if (auto it = files_.find(path == "/" ? "/index.html" : path); it != files_.end())
    return answer(200, it->second, path.starts_with("/assets/"));
  // A missing asset is a 404; any other path is a route of the interface.
  bool looks_like_file = path.starts_with("/assets/") || fs::path(path).has_extension();
  // Paths outside /assets/ that have no extension count as client routes: "/kunden/42" gets
  // index.html with status 200, while a "/logo.png" that is not in the table falls through to 404.
  if (!looks_like_file)
    if (auto it = files_.find("/index.html"); it != files_.end()) return answer(200, it->second, false);
  // The placeholder page appears only when nothing at all was read. If files exist but there is no
  // index.html, route paths get 404.
  if (files_.empty() && !looks_like_file) {
    File page{"text/html; charset=utf-8",
              "<!doctype html><html lang=\"de\"><meta charset=\"utf-8\"><title>Velkor</title>"
              "<p>Velkor läuft. Die Oberfläche ist noch nicht gebaut.</p></html>"};
    return answer(200, page, false);
  }
  return answer(404, File{"text/plain; charset=utf-8", "Nicht gefunden."}, false);
}

}  // namespace velkor::web
