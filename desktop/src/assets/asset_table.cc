/*
 * Serves the interface built into the executable: requests are mapped to embedded entries, entries
 * are decompressed with Brotli, and media types are chosen by file ending. The table only keeps
 * pointers into the span it is given, so the span's entries must outlive it.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace velkor::desktop {

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets) {
  // For duplicate paths emplace keeps the first entry.
  for (const auto& a : assets) by_path_.emplace(a.path, &a);
}

const EmbeddedAsset* AssetTable::resolve(std::string_view path) const {
  // Query and fragment go first, so "/assets/index-abc.js?v=2" finds the script.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/') return nullptr;
  // Rejected anywhere in the path, so a file name containing ".." never resolves either.
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) return nullptr;
  if (path == "/") path = "/index.html";
  if (auto it = by_path_.find(path); it != by_path_.end()) return it->second;
  // rfind always finds a '/', since the path starts with one.
  std::string_view last = path.substr(path.rfind('/') + 1);
  // A missing file (below /assets/ or with a dot, e.g. "/fehlt.css") answers nullptr rather than
  // the start page.
  if (path.starts_with("/assets/") || last.find('.') != std::string_view::npos) return nullptr;
  auto index = by_path_.find(std::string_view("/index.html"));
  return index == by_path_.end() ? nullptr : index->second;
}

Result<std::string> decompress(const EmbeddedAsset& asset) {
  // The buffer holds exactly raw_size bytes: a longer stream fails to decode, and a shorter one is
  // caught by the out_size comparison.
  std::string out(asset.raw_size, '\0');
  size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(asset.size, asset.data, &out_size, reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.raw_size) {
    return make_error("asset_corrupt", "Die eingebaute Oberfläche ist beschädigt.", asset.path);
  }
  return out;
}

const char* mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 19> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  // The ending runs from the last dot and is compared case-sensitively; in "/a.b/file" it is
  // ".b/file", which matches nothing.
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string_view ending = path.substr(dot);
  for (const auto& [e, type] : kTypes)
    if (e == ending) return type;
  return "application/octet-stream";
}

}  // namespace velkor::desktop
