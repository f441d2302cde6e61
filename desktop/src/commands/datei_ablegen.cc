/*
 * Saves content supplied by the interface into the download folder. run() decodes the Base64
 * first; then, under the mutex, it finds and creates the folder, picks a free name and writes
 * exclusively, opening the file afterwards only for some types. base64_fault() explains a rejected
 * text for the "corrupt" message.
 */
#include "commands/datei_ablegen.h"

#include <string_view>

#include "commands/file_names.h"
#include "commands/open_policy.h"
#include "common/encoding.h"

namespace velkor::desktop {
namespace {

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

// Empty when decoding succeeds. Otherwise the checks run in a fixed order: first the first bad
// character with its 1-based position (a line break at index 4 reads "Byte 10 an Stelle 5"), then
// a length not divisible by 4, and otherwise the ending.
std::string base64_fault(std::string_view text) {
  if (base64_decode(text)) return "";
  // Up to two trailing '=' are padding and are left out of the character scan.
  size_t body = text.size();
  while (body > 0 && text.size() - body < 2 && text[body - 1] == '=') --body;
  for (size_t i = 0; i < body; ++i) {
    if (!is_base64_char(text[i])) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      std::string shown = c >= 0x21 && c < 0x7f ? "„" + std::string(1, text[i]) + "“" : "Byte " + std::to_string(c);
      return "ungültiges Zeichen " + shown + " an Stelle " + std::to_string(i + 1);
    }
  }
  if (text.size() % 4 != 0) return "Länge " + std::to_string(text.size()) + " ist kein Vielfaches von 4";
  return "ungültiges Ende (Füllzeichen oder letzte Bits)";
}

Result<std::string> DateiAblegen::run(std::string_view name, std::string_view content_base64) {
  // Decoding happens before the lock, so corrupt content fails without touching the file system.
  auto bytes = base64_decode(content_base64);
  if (!bytes) {
    return make_error("corrupt", "Die Datei kam beschädigt an: " + base64_fault(content_base64));
  }

  std::lock_guard lock(mu_);
  auto folder = download_folder(env_, fs_);
  if (!folder) return make_error("no_downloads", "Kein Download-Ordner gefunden: " + folder.error().detail);
  if (auto made = fs_.create_directories(*folder); !made) {
    return make_error("downloads_not_creatable", "Download-Ordner nicht anlegbar: " + made.error().detail);
  }

  std::string clean = clean_file_name(name);
  Error last = make_error("write_failed", "Speichern fehlgeschlagen: File exists");
  // A write that loses a race gets code "exists", and the loop retries with a freshly chosen name.
  // After 8 such losses the prepared write_failed error is answered.
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto target = free_target_path(fs_, *folder, clean);
    if (!target) return target.error();
    auto written = fs_.write_new_file(*target, *bytes);
    if (written.ok()) {
      // Whether to open is judged by the cleaned name, and a failure to open only goes to the log.
      if (opens_after_saving(clean)) {
        if (auto opened = opener_.open_file(*target); !opened) {
          log_ << "Datei gespeichert, liess sich aber nicht oeffnen: " << opened.error().detail << std::endl;
        }
      }
      return *target;
    }
    // Another program took the name between the check and the write: take the next one.
    if (written.error().code != "exists") {
      return make_error("write_failed", "Speichern fehlgeschlagen: " + written.error().detail);
    }
  }
  return last;
}

}  // namespace velkor::desktop
