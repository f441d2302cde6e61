// velkor-server: the backend of an installation.
//   velkor-server [--data DIR]                 serve until SIGTERM or SIGINT
//   velkor-server formel 'FORMEL' [NAME=WERT …] evaluate a formula and print the value
//   velkor-server migrate-to-postgres [URL]     copy the SQLite file into PostgreSQL
//   velkor-server ki-schluessel hinzufuegen …   an installation-wide AI key (secret on stdin)
//   velkor-server betreiber --email ADRESSE      make an account operator (--entfernen: take it back)
//   velkor-server fehlerbuch-schluessel NAME     a read-only key for a watcher of this error book
//   velkor-server system-lage | fehler-sammeln   have the running server measure itself or collect books
//   velkor-server steuerbuchungen-neu          read every booking again under the current tax rules
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ai/key_command.h"
#include "books/receipts/reader_process.h"
#include "books/tax/tax_bookings.h"
#include "commerce/formula_function.h"
#include "common/timestamps.h"
#include "core/diagnostics_setup.h"
#include "core/foreign_books.h"
#include "core/operators.h"
#include "core/sign_in.h"
#include "platform/app/instance.h"
#include "platform/app/world.h"
#include "platform/auth/installation_keys.h"
#include "platform/db/copy_database.h"
#include "platform/db/migrations.h"
#include "platform/db/open_database.h"
#include "platform/db/postgres_database.h"
#include "sales/documents/procedures.h"
#include "sales/pdf/document_pdf.h"
#include "subsystems.h"

namespace {

velkor::Result<velkor::Settings> settings_for(const std::string& data_dir) {
  auto settings = velkor::load_settings(data_dir, [](const char* name) { return std::getenv(name); });
  if (!settings) std::fprintf(stderr, "velkor-server: %s\n", settings.error().message.c_str());
  return settings;
}

int fail(const velkor::Error& e) {
  std::fprintf(stderr, "velkor-server: %s\n", e.message.c_str());
  if (!e.detail.empty()) std::fprintf(stderr, "  (%s)\n", e.detail.c_str());
  return 1;
}

// Commands that work on the database directly: open it (migrated) and hand it over.
template <typename Work>
int with_database(const std::string& data_dir, Work work) {
  auto settings = settings_for(data_dir);
  if (!settings) return 2;
  std::optional<velkor::FixedClock> test_clock;
  const velkor::app::World world = velkor::app::bind_world(*settings, test_clock);
  auto database =
      velkor::db::open_database({settings->database, settings->database_url, settings->statement_timeout, world.clock});
  if (!database) return fail(database.error());
  auto level = velkor::db::migrate(**database, velkor::db::embedded_migrations());
  if (!level) return fail(level.error());
  return work(**database, *world.clock, *settings);
}

// velkor-server ki-schluessel hinzufuegen …: an installation-wide AI key, secret on standard input.
int ai_key(const std::string& data_dir, const std::vector<std::string>& args) {
  return with_database(data_dir, [&](velkor::db::Database& db, const velkor::Clock& clock, const velkor::Settings& s) {
    return velkor::ai::key_command({args.begin() + 1, args.end()}, db, clock, s, std::cin, std::cout, std::cerr);
  });
}

// velkor-server system-lage | fehler-sammeln: the running server measures or collects.
int loopback(const std::string& data_dir, const std::string& function) {
  auto settings = settings_for(data_dir);
  if (!settings) return 2;
  auto keys = velkor::auth::load_or_create_keys(settings->data_dir);
  if (!keys) return fail(keys.error());
  return velkor::core::loopback_command(function, *settings, keys->service_key, std::cout, std::cerr);
}

// velkor-server steuerbuchungen-neu: reads every finalised document and confirmed
// expense again under the current tax rules, in one transaction.
int rebuild_tax_bookings(const std::string& data_dir) {
  return with_database(data_dir, [](velkor::db::Database& db, const velkor::Clock& clock, const velkor::Settings&) {
    int64_t count = 0;
    auto st = db.write([&](velkor::db::Session& s) -> velkor::Status {
      auto n = velkor::books::tax::rebuild_all(s, clock);
      if (!n) return n.error();
      count = *n;
      return velkor::ok_status();
    });
    if (!st) return fail(st.error());
    std::printf("Steuerbuchungen neu gelesen: %lld Belege und Ausgaben.\n", static_cast<long long>(count));
    return 0;
  });
}

// velkor-server invite-owner [--email ADDRESS]: a new owner invitation while no account exists.
int invite_owner(const std::string& data_dir, const std::vector<std::string>& args) {
  std::optional<std::string> email;
  if (args.size() == 3 && args[1] == "--email")
    email = args[2];
  else if (args.size() != 1) {
    std::fprintf(stderr, "Aufruf: velkor-server invite-owner [--email ADRESSE]\n");
    return 2;
  }
  return with_database(data_dir, [&](velkor::db::Database& db, const velkor::Clock& clock, const velkor::Settings& s) {
    auto keys = velkor::auth::load_or_create_keys(s.data_dir);
    if (!keys) return fail(keys.error());
    velkor::auth::Accounts accounts(*keys, clock);
    std::string public_url = s.public_url.empty() ? "http://" + s.listen_address + ":8080" : s.public_url;
    auto link = velkor::core::owner_invitation(db, accounts, public_url, email);
    if (!link) return fail(link.error());
    if (!*link) {
      std::fprintf(stderr,
                   "velkor-server: Es gibt schon ein Konto; der Inhaber lädt weitere Personen in Velkor ein.\n");
      return 1;
    }
    std::printf("Einladung für den Inhaber (einmalig, 7 Tage gültig): %s\n", (*link)->c_str());
    return 0;
  });
}

// velkor-server migrate-to-postgres [ADRESSE]: copies the installation's SQLite file
// into an empty PostgreSQL database (default: the address in VELKOR_DATABASE_URL) and
// checks the copy. The server must not run meanwhile.
int migrate_to_postgres(const std::string& data_dir, const std::vector<std::string>& args) {
  auto settings = settings_for(data_dir);
  if (!settings) return 2;
  std::string url = args.size() == 2 ? args[1] : settings->database_url;
  if (args.size() > 2 || !velkor::db::is_postgres_url(url)) {
    std::fprintf(stderr,
                 "Aufruf: velkor-server [--data VERZEICHNIS] migrate-to-postgres [postgresql://…]\n"
                 "  (ohne Adresse gilt VELKOR_DATABASE_URL)\n");
    return 2;
  }
  auto source = velkor::db::open_database({settings->database, "", settings->statement_timeout});
  if (!source) return fail(source.error());
  auto target = velkor::db::open_database({"", url, settings->statement_timeout});
  if (!target) return fail(target.error());
  std::printf("Kopiere %s nach PostgreSQL …\n", settings->database.c_str());
  auto report = velkor::db::copy_database(**source, **target, velkor::db::embedded_migrations(),
                                          [](const std::string& line) { std::printf("  %s\n", line.c_str()); });
  if (!report) return fail(report.error());
  // Every area's document chain is recomputed on the copy: the hashes must still hold.
  int broken = 0;
  auto checked = (*target)->read([&](velkor::db::Session& s) -> velkor::Status {
    auto areas = s.query("SELECT id, name FROM workspaces ORDER BY created_at");
    if (!areas) return areas.error();
    for (const auto& row : areas->rows) {
      const auto& id = std::get<std::string>(row[0]);
      auto chain = velkor::sales::documents::check_area_chain(s, id);
      if (!chain) return chain.error();
      const std::string name = std::holds_alternative<std::string>(row[1]) ? std::get<std::string>(row[1]) : id;
      if ((*chain)["intakt"] == true) {
        std::printf("  Belegkette %s: %s Belege geprüft, intakt.\n", name.c_str(), (*chain)["belege"].dump().c_str());
      } else {
        ++broken;
        std::printf("  Belegkette %s: gebrochen bei %s — %s\n", name.c_str(),
                    (*chain)["bruch"]["number"].dump().c_str(),
                    (*chain)["bruch"]["message"].get<std::string>().c_str());
      }
    }
    return velkor::ok_status();
  });
  if (!checked) return fail(checked.error());
  if (broken > 0) {
    std::fprintf(stderr, "velkor-server: %d Belegkette(n) nach dem Kopieren nicht intakt.\n", broken);
    return 1;
  }
  std::printf("Fertig. Startet den Server nun mit VELKOR_DATABASE_URL auf diese Datenbank.\n");
  return 0;
}

int serve(const std::string& data_dir) {
  auto settings = settings_for(data_dir);
  if (!settings) return 2;
  auto instance = velkor::app::start_instance(*settings, velkor::all_subsystems());
  if (!instance) return fail(instance.error());
  auto& inst = **instance;
  auto invitation = velkor::core::owner_invitation(*inst.database, *inst.accounts, inst.public_url);
  if (!invitation) return fail(invitation.error());
  velkor::http::run_until_signal(*inst.http, [&] {
    std::printf("Velkor läuft: http://%s:%u\n", settings->listen_address.c_str(), static_cast<unsigned>(inst.port));
    std::printf("Öffentliche Adresse: %s\n", inst.public_url.c_str());
    std::printf("Datenverzeichnis: %s (Datenstand %s)\n", settings->data_dir.c_str(),
                velkor::db::format_level(inst.schema_level).c_str());
    std::printf("Datenbank: %s\n", inst.database->durability().c_str());
    std::printf("Öffentlicher Schlüssel (apikey): %s\n", inst.keys.anon_key.c_str());
    if (settings->test_faults) std::printf("Testbetrieb: Anfragen dürfen Fehler einspielen (test_faults).\n");
    if (settings->test_clock)
      std::printf("Testuhr: Die Serveruhr steht auf %s (test_clock) — nur für Tests.\n",
                  velkor::iso_timestamp(*settings->test_clock).c_str());
    if (*invitation) std::printf("Noch kein Konto: Einladung für den Inhaber (einmalig): %s\n", (*invitation)->c_str());
    std::fflush(stdout);
  });
  std::printf("Velkor beendet.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // velkor-server belegleser …: the receipt-reading child the server starts; it decodes
  // untrusted files under its own limits, before anything else runs.
  if (argc >= 2 && std::string(argv[1]) == "belegleser") return velkor::books::receipts::reader_child_main(argc, argv);
  velkor::sales::pdf::keep_freed_memory();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string data_dir = "./data";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data" && i + 1 < args.size()) {
      data_dir = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      --i;
    }
  }
  if (!args.empty() && args[0] == "serve") args.erase(args.begin());
  if (args.empty()) return serve(data_dir);
  if (args[0] == "invite-owner") return invite_owner(data_dir, args);
  if (args[0] == "migrate-to-postgres") return migrate_to_postgres(data_dir, args);
  if (args[0] == "ki-schluessel") return ai_key(data_dir, args);
  if (args[0] == "betreiber")
    return with_database(data_dir, [&](velkor::db::Database& db, const velkor::Clock&, const velkor::Settings&) {
      return velkor::core::operator_command({args.begin() + 1, args.end()}, db, std::cout, std::cerr);
    });
  if (args[0] == "fehlerbuch-schluessel")
    return with_database(data_dir, [&](velkor::db::Database& db, const velkor::Clock& clock, const velkor::Settings&) {
      return velkor::core::book_key_command({args.begin() + 1, args.end()}, db, clock, std::cout, std::cerr);
    });
  if (args[0] == "system-lage") return loopback(data_dir, "system-lage-messen");
  if (args[0] == "fehler-sammeln") return loopback(data_dir, "fehler-sammeln");
  if (args[0] == "steuerbuchungen-neu") return rebuild_tax_bookings(data_dir);
  if (args[0] == "formel") return velkor::commerce::formel_command({args.begin() + 1, args.end()}, std::cout);
  std::fprintf(
      stderr,
      "Aufruf: velkor-server [--data VERZEICHNIS] [serve]\n"
      "       velkor-server invite-owner [--email ADRESSE]\n"
      "       velkor-server migrate-to-postgres [postgresql://…]\n"
      "       velkor-server formel 'FORMEL' [NAME=WERT …]\n"
      "       velkor-server betreiber --email ADRESSE [--entfernen]\n"
      "       velkor-server fehlerbuch-schluessel NAME [--widerrufen]\n"
      "       velkor-server system-lage | fehler-sammeln\n"
      "       velkor-server steuerbuchungen-neu\n"
      "       velkor-server ki-schluessel hinzufuegen --anbieter ANBIETER [--bezeichnung TEXT] [--adresse URL]\n");
  return 2;
}
