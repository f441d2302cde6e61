// `datei_ablegen`: saves a file produced by the interface into the user's download
// folder and answers its full path. The content comes from the interface itself, so
// no folder or gate is involved. Thread-safe: concurrent calls are serialised, and a
// name is never reused, even against other programs writing into the same folder.
#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "commands/file_system.h"
#include "commands/opener.h"
#include "commands/user_dirs.h"
#include "common/result.h"

namespace velkor::desktop {

// The reason why a text is not standard Base64, or empty when it is.
std::string base64_fault(std::string_view text);

class DateiAblegen {
 public:
  // `log` receives the line written when a saved file cannot be opened.
  DateiAblegen(FileSystem& fs, EnvLookup env, Opener& opener, std::ostream& log)
      : fs_(fs), env_(std::move(env)), opener_(opener), log_(log) {}

  // Answers the saved file's path. Errors, each message followed by the underlying text:
  // "Die Datei kam beschädigt an: …", "Kein Download-Ordner gefunden: …",
  // "Download-Ordner nicht anlegbar: …", "Zu viele gleichnamige Dateien im Download-Ordner.",
  // "Speichern fehlgeschlagen: …". A file that cannot be opened afterwards is not an error.
  Result<std::string> run(std::string_view name, std::string_view content_base64);

 private:
  FileSystem& fs_;
  EnvLookup env_;
  Opener& opener_;
  std::ostream& log_;
  std::mutex mu_;  // one save at a time: choosing a free name and writing belong together
};

}  // namespace velkor::desktop
