/*
 * Builds the table of local commands, where each entry pairs a command name and its typed
 * parameters with a lambda that forwards the arguments to the DateiAblegen or tam::Tam service it
 * captured by reference. The table therefore depends on both services staying alive for as long as
 * it is used. Entries made with not_yet declare their parameters like the others but answer every
 * call with the error "not_available". prepare_one_shot is meant to run before a single command in
 * a fresh process: for the commands that read the folder index, it builds that index first.
 */
#include "commands/local_commands.h"

namespace velkor::desktop {
namespace {

// The declared parameters are kept, so a placeholder accepts the same arguments that a working
// command will later take; the handler ignores them and returns the same error every time.
Command not_yet(std::string name, std::vector<Param> params = {}) {
  return {std::move(name), std::move(params),
          [](const Json&) -> Result<Json> { return make_error("not_available", "Noch nicht verfügbar."); }};
}

// Turns a Result<tam::Json> into a Result<Json>: an error is passed on unchanged, and a value is
// moved out rather than copied.
Result<Json> answer(Result<tam::Json> r) {
  if (!r) return r.error();
  return std::move(r).value();
}

}  // namespace

CommandTable make_local_commands(DateiAblegen& datei_ablegen, tam::Tam& tam) {
  using enum ArgType;
  CommandTable t;
  t.add({"tam_schleuse", {}, [&tam](const Json&) -> Result<Json> { return tam.schleuse(); }});
  t.add({"tam_ordner_suchen", {}, [&tam](const Json&) { return answer(tam.ordner_suchen()); }});
  t.add({"tam_ordner_setzen", {{"eingabe", kText}}, [&tam](const Json& a) {
           return answer(tam.ordner_setzen(a["eingabe"].get<std::string>()));
         }});
  t.add({"tam_rechner_lesen", {}, [&tam](const Json&) -> Result<Json> { return tam.rechner_lesen(); }});
  t.add({"tam_stand", {}, [&tam](const Json&) -> Result<Json> { return tam.stand(); }});
  t.add({"tam_index_bauen", {}, [&tam](const Json&) { return answer(tam.index_bauen()); }});
  // A string under "unter" is passed on as the starting point; null or any other non-string value
  // becomes std::nullopt.
  t.add({"tam_baum", {{"unter", kTextOrNull}}, [&tam](const Json& a) -> Result<Json> {
           const Json& unter = a["unter"];
           return tam.baum(unter.is_string() ? std::optional<std::string>(unter.get<std::string>()) : std::nullopt);
         }});
  t.add({"tam_zuletzt_geaendert", {{"anzahl", kInteger}}, [&tam](const Json& a) -> Result<Json> {
           const Json& n = a["anzahl"];
           // A whole number is taken as it is. Any other number is cut toward zero by the cast, so
           // 7.9 becomes 7 and -2.5 becomes -2.
           return tam.zuletzt_geaendert(n.is_number_integer() ? n.get<int64_t>()
                                                              : static_cast<int64_t>(n.get<double>()));
         }});
  t.add({"tam_suchen", {{"text", kText}, {"volltext", kBool}}, [&tam](const Json& a) {
           return answer(tam.suchen(a["text"].get<std::string>(), a["volltext"].get<bool>()));
         }});
  t.add(not_yet("tam_datei_lesen", {{"schluessel", kText}}));
  t.add(not_yet("tam_binaer_lesen", {{"schluessel", kText}}));
  t.add(not_yet("tam_datei_oeffnen", {{"schluessel", kText}}));
  t.add(not_yet("tam_herunterladen", {{"schluessel", kText}}));
  t.add({"datei_ablegen", {{"name", kText}, {"inhalt_base64", kText}}, [&datei_ablegen](const Json& a) -> Result<Json> {
           auto path = datei_ablegen.run(a["name"].get<std::string>(), a["inhalt_base64"].get<std::string>());
           if (!path) return path.error();
           // On success the returned path goes back to the caller as a JSON string.
           return Json(*path);
         }});
  t.add(not_yet("tam_ordnerlagen", {{"praefixe", kTextList}}));
  t.add(not_yet("tam_verteilung"));
  t.add(not_yet("tam_shops"));
  t.add(not_yet("tam_register"));
  t.add(not_yet("tam_aufgaben"));
  return t;
}

void prepare_one_shot(std::string_view command, tam::Tam& tam) {
  // Only these four names trigger the build. The result of index_bauen is discarded, so a failed
  // build does not stop the command from running.
  if (command == "tam_stand" || command == "tam_baum" || command == "tam_zuletzt_geaendert" ||
      command == "tam_suchen") {
    // A closed gate or a missing root is the command's own answer to give.
    (void)tam.index_bauen();
  }
}

}  // namespace velkor::desktop
