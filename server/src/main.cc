// velkor-server: the backend of an installation.
//   velkor-server [--data DIR]                 serve until SIGTERM or SIGINT
//   velkor-server formel 'FORMEL' [NAME=WERT …] evaluate a formula and print the value
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "commerce/formula_function.h"
#include "platform/app/instance.h"
#include "platform/db/migrations.h"
#include "subsystems.h"

namespace {

int serve(const std::string& data_dir) {
  auto settings = velkor::load_settings(data_dir, [](const char* name) { return std::getenv(name); });
  if (!settings) {
    std::fprintf(stderr, "velkor-server: %s\n", settings.error().message.c_str());
    return 2;
  }
  auto instance = velkor::app::start_instance(*settings, velkor::all_subsystems());
  if (!instance) {
    std::fprintf(stderr, "velkor-server: %s\n", instance.error().message.c_str());
    if (!instance.error().detail.empty()) std::fprintf(stderr, "  (%s)\n", instance.error().detail.c_str());
    return 1;
  }
  auto& inst = **instance;
  velkor::http::run_until_signal(*inst.http, [&] {
    std::printf("Velkor läuft: http://%s:%u\n", settings->listen_address.c_str(), static_cast<unsigned>(inst.port));
    std::printf("Öffentliche Adresse: %s\n", inst.public_url.c_str());
    std::printf("Datenverzeichnis: %s (Datenstand %s)\n", settings->data_dir.c_str(),
                velkor::db::format_level(inst.schema_level).c_str());
    std::printf("Öffentlicher Schlüssel (apikey): %s\n", inst.keys.anon_key.c_str());
    std::fflush(stdout);
  });
  std::printf("Velkor beendet.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  if (args[0] == "formel") return velkor::commerce::formel_command({args.begin() + 1, args.end()}, std::cout);
  std::fprintf(stderr, "Aufruf: velkor-server [--data VERZEICHNIS] [serve]\n"
                       "       velkor-server formel 'FORMEL' [NAME=WERT …]\n");
  return 2;
}
