/*
 * Converts the machine settings record to and from the text of rechner.json. settings_text writes
 * the four fields in a fixed order with nulls for absent values. read_settings takes each field
 * only when it has the right JSON type and otherwise falls back to the empty record or field.
 * write_settings creates the folder, serialises, writes a ".neu" file and renames it over
 * rechner.json, mapping each failing step to its own error.
 */
#include "tam/settings.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace velkor::tam {
namespace {

using Ordered = nlohmann::ordered_json;

// read_prefix is given at most 1 << 20 = 1048576 bytes to read.
constexpr size_t kMaxSettingsBytes = 1 << 20;

template <typename T>
Ordered or_null(const std::optional<T>& v) {
  return v ? Ordered(*v) : Ordered(nullptr);
}

// A missing field and a field of another type, including JSON null, both read as none.
std::optional<std::string> text_field(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string settings_text(const MachineSettings& s) {
  Ordered j;
  j["tam_wurzel"] = or_null(s.tam_wurzel);
  j["gesetzt_am"] = or_null(s.gesetzt_am);
  j["rechner"] = or_null(s.rechner);
  j["fassung"] = s.fassung;
  return j.dump(2);
}

MachineSettings read_settings(const FolderFs& fs, const std::optional<std::string>& settings_dir) {
  if (!settings_dir) return {};
  auto text = fs.read_prefix(join_path(*settings_dir, "rechner.json"), kMaxSettingsBytes);
  if (!text) return {};
  // With exceptions off, malformed input becomes a discarded value instead of throwing; an empty
  // file is discarded too.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {};
  MachineSettings s;
  s.tam_wurzel = text_field(j, "tam_wurzel");
  s.rechner = text_field(j, "rechner");
  // Only an integer is taken, so a string such as "gestern" leaves gesetzt_am empty.
  if (auto it = j.find("gesetzt_am"); it != j.end() && it->is_number_integer()) s.gesetzt_am = it->get<int64_t>();
  // -1 is not unsigned, and 4294967296 exceeds the uint32 maximum 4294967295, so both leave
  // fassung at 0.
  if (auto it = j.find("fassung");
      it != j.end() && it->is_number_unsigned() && it->get<uint64_t>() <= std::numeric_limits<uint32_t>::max())
    s.fassung = it->get<uint32_t>();
  return s;
}

Status write_settings(FolderFs& fs, const std::optional<std::string>& settings_dir, const MachineSettings& s) {
  if (!settings_dir) return make_error("no_settings_dir", "Kein Ort für die Einstellungen dieses Rechners gefunden.");
  if (auto made = fs.create_directories(*settings_dir); !made)
    return make_error("settings_dir", "Die Einstellungen dieses Rechners liessen sich nicht anlegen.",
                      made.error().detail);
  std::string text;
  // dump throws on text that is not valid UTF-8; that becomes an error before any file is touched.
  try {
    text = settings_text(s);
  } catch (const nlohmann::json::exception& e) {
    return make_error("settings_serialise", "Die Einstellungen liessen sich nicht aufschreiben.", e.what());
  }
  std::string file = join_path(*settings_dir, "rechner.json");
  // Writing the full text to ".neu" first and then renaming means rechner.json is only ever
  // replaced whole.
  if (auto written = fs.write_file(file + ".neu", text); !written)
    return make_error("settings_write", "Die Einstellungen liessen sich nicht speichern.", written.error().detail);
  if (auto renamed = fs.rename(file + ".neu", file); !renamed)
    return make_error("settings_rename", "Die Einstellungen liessen sich nicht übernehmen.", renamed.error().detail);
  return ok_status();
}

}  // namespace velkor::tam
