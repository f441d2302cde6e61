#include "tam/search.h"

#include <functional>
#include <tuple>

#include "tam/paths.h"
#include "tam/visibility.h"

namespace velkor::tam {
namespace {

constexpr size_t kBefore = 60;
constexpr size_t kAfter = 90;

bool is_boundary(std::string_view s, size_t at) {
  return at == 0 || at == s.size() || (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80);
}

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The last `n` characters of a valid UTF-8 text.
std::string_view last_chars(std::string_view s, size_t n) {
  size_t at = s.size();
  while (n > 0 && at > 0) {
    --at;
    while (at > 0 && !is_boundary(s, at)) --at;
    --n;
  }
  return s.substr(at);
}

std::string_view first_chars(std::string_view s, size_t n) {
  size_t at = 0;
  while (n > 0 && at < s.size()) {
    ++at;
    while (at < s.size() && !is_boundary(s, at)) ++at;
    --n;
  }
  return s.substr(0, at);
}

// The hit for the byte range [start, end) of a line's lower-cased form, cut from the
// line itself; a boundary that is no character boundary of the line leaves its part empty.
SearchHit cut_hit(std::string_view line, size_t start, size_t end) {
  SearchHit h;
  if (is_boundary(line, start)) h.vorher = last_chars(line.substr(0, start), kBefore);
  if (is_boundary(line, start) && is_boundary(line, end)) h.treffer = line.substr(start, end - start);
  if (is_boundary(line, end)) h.nachher = first_chars(line.substr(end), kAfter);
  return h;
}

// The end of the line that starts at `from`, without a '\r' before its '\n', and where
// the next line starts.
std::pair<size_t, size_t> line_end(std::string_view text, size_t from) {
  size_t nl = text.find('\n', from);
  if (nl == std::string_view::npos) return {text.size(), text.size()};
  return {nl > from && text[nl - 1] == '\r' ? nl - 1 : nl, nl + 1};
}

bool ends_in_text(const std::string& ending) {
  return ending == "md" || ending == "markdown" || ending == "txt" || ending == "csv";
}

}  // namespace

Json to_json(const SearchHit& h) {
  Json j;
  j["schluessel"] = h.schluessel;
  j["name"] = h.name;
  j["bereich"] = h.bereich;
  j["zeile"] = h.zeile;
  j["vorher"] = h.vorher;
  j["treffer"] = h.treffer;
  j["nachher"] = h.nachher;
  return j;
}

std::optional<std::string> needle_of(std::string_view text) {
  std::string valid = lossy_utf8(text);
  std::string_view trimmed = trim_white_space(valid);
  if (count_chars(trimmed) < 2) return std::nullopt;
  return lower(trimmed);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r') && nl != std::string_view::npos) line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::optional<SearchHit> match_line(std::string_view line, std::string_view needle) {
  std::string lowered = lower(line);
  size_t start = lowered.find(needle);
  if (start == std::string::npos) return std::nullopt;
  return cut_hit(line, start, start + needle.size());
}

std::vector<SearchHit> name_search(const std::vector<IndexEntry>& entries, std::string_view needle) {
  std::vector<SearchHit> out;
  for (const auto& e : entries) {
    if (out.size() >= kMaxHits) break;
    if (lower(e.name()).find(needle) == std::string::npos) continue;
    SearchHit h;
    h.schluessel = e.key;
    h.name = e.name();
    h.bereich = e.area();
    h.treffer = e.name();
    out.push_back(std::move(h));
  }
  return out;
}

void search_text(std::string_view text, std::string_view needle, const std::function<bool(uint64_t, SearchHit)>& add) {
  // Lower-casing never makes or removes a '\n' and decides each line alone (a line
  // break ends the context of a final sigma), so the text is lower-cased once and its
  // lines run in step with the original's.
  std::string lowered = lower(text);
  std::string_view low = lowered;
  size_t low_at = 0, text_at = 0;  // where the current line starts in each
  uint64_t number = 1;
  size_t from = 0;
  for (;;) {
    size_t found = low.find(needle, from);
    if (found == std::string_view::npos) return;
    auto [low_end, low_next] = line_end(low, low_at);
    while (found >= low_next) {
      low_at = low_next;
      text_at = line_end(text, text_at).second;
      ++number;
      std::tie(low_end, low_next) = line_end(low, low_at);
    }
    if (found + needle.size() > low_end) {
      from = found + 1;  // runs past its line; a later match in the line may still count
      continue;
    }
    size_t text_end = line_end(text, text_at).first;
    size_t start = found - low_at;
    if (!add(number, cut_hit(text.substr(text_at, text_end - text_at), start, start + needle.size()))) return;
    from = low_next;  // only the first match of a line counts
  }
}

std::vector<SearchHit> full_text_search(const World& w, const std::string& root, const std::vector<IndexEntry>& entries,
                                        std::string_view needle) {
  std::vector<SearchHit> out;
  for (const auto& e : entries) {
    if (out.size() >= kMaxHits) break;
    if (e.directory || e.bytes > kMaxSearchedFileBytes || !ends_in_text(ending_of(e.name()))) continue;
    if (!visible(w.rules, e.key, Mode::kLesen) || !key_syntax_ok(e.key)) continue;
    // One open decides where the file lies and gives its bytes; the file may have grown
    // since the walk, and what is past the limit is not searched.
    auto opened = w.fs->read_resolved(join_path(root, e.key), kMaxSearchedFileBytes);
    if (!opened) continue;
    auto key = key_below(root, opened->canonical);
    if (!key || !visible(w.rules, *key, Mode::kLesen)) continue;
    search_text(lossy_utf8(opened->bytes), needle, [&](uint64_t number, SearchHit hit) {
      hit.schluessel = e.key;
      hit.name = e.name();
      hit.bereich = e.area();
      hit.zeile = number;
      out.push_back(std::move(hit));
      return out.size() < kMaxHits;
    });
  }
  return out;
}

bool key_syntax_ok(std::string_view key) {
  return !key.empty() && key.find("..") == std::string_view::npos && key.find('\\') == std::string_view::npos &&
         key.find(':') == std::string_view::npos && key.find('\0') == std::string_view::npos && !key.starts_with('/');
}

Result<ResolvedKey> resolve_key(const FolderFs& fs, const std::string& root, std::string_view key) {
  auto outside = make_error("outside", "Diese Datei liegt nicht im TAM-Ordner.");
  if (!key_syntax_ok(key)) return outside;
  auto canonical = fs.canonical(join_path(root, key));
  if (!canonical) return make_error("missing", "Diese Datei gibt es nicht.", canonical.error().detail);
  auto below = key_below(root, *canonical);
  if (!below) return outside;
  return ResolvedKey{*canonical, *below};
}

}  // namespace velkor::tam
