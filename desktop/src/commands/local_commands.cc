#include "commands/local_commands.h"

namespace velkor::desktop {
namespace {

Command not_yet(std::string name, std::vector<Param> params = {}) {
  return {std::move(name), std::move(params),
          [](const Json&) -> Result<Json> { return make_error("not_available", "Noch nicht verfügbar."); }};
}

}  // namespace

CommandTable make_local_commands(DateiAblegen& datei_ablegen) {
  using enum ArgType;
  CommandTable t;
  t.add(not_yet("tam_schleuse"));
  t.add(not_yet("tam_ordner_suchen"));
  t.add(not_yet("tam_ordner_setzen", {{"eingabe", kText}}));
  t.add(not_yet("tam_rechner_lesen"));
  t.add(not_yet("tam_stand"));
  t.add(not_yet("tam_index_bauen"));
  t.add(not_yet("tam_baum", {{"unter", kTextOrNull}}));
  t.add(not_yet("tam_zuletzt_geaendert", {{"anzahl", kInteger}}));
  t.add(not_yet("tam_suchen", {{"text", kText}, {"volltext", kBool}}));
  t.add(not_yet("tam_datei_lesen", {{"schluessel", kText}}));
  t.add(not_yet("tam_binaer_lesen", {{"schluessel", kText}}));
  t.add(not_yet("tam_datei_oeffnen", {{"schluessel", kText}}));
  t.add(not_yet("tam_herunterladen", {{"schluessel", kText}}));
  t.add({"datei_ablegen", {{"name", kText}, {"inhalt_base64", kText}}, [&datei_ablegen](const Json& a) -> Result<Json> {
           auto path = datei_ablegen.run(a["name"].get<std::string>(), a["inhalt_base64"].get<std::string>());
           if (!path) return path.error();
           return Json(*path);
         }});
  t.add(not_yet("tam_ordnerlagen", {{"praefixe", kTextList}}));
  t.add(not_yet("tam_verteilung"));
  t.add(not_yet("tam_shops"));
  t.add(not_yet("tam_register"));
  t.add(not_yet("tam_aufgaben"));
  return t;
}

}  // namespace velkor::desktop
