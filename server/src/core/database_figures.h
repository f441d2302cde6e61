// What the status view shows about the database and the installation's safety:
// system_datenbank (data level, size, connections), datenbank_nutzung (total and per
// table), sicherheits_pruefung (findings). Operators only; usage also for company owners.
#pragma once

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::core {

struct FigureServices {
  const Settings& settings;
  const db::Database* database = nullptr;  // for the pool's figures
  std::vector<rest::TableRule> rules;      // every table /rest reaches
};

// One finding of the security check.
struct SecurityFinding {
  std::string art;     // "oeffentlich", "geheimnis_lesbar", "schluesseldatei", "testmodus", "ohne_https"
  std::string objekt;  // table, column, file or setting
  std::string hinweis;
};

// Columns named like a secret that a rule lets clients read; tables open to the
// public key; key files wider than 0600; injected faults on; a public address without
// https (loopback excepted). `columns` gives each table's columns.
std::vector<SecurityFinding> security_findings(
    const std::vector<rest::TableRule>& rules,
    const std::function<std::vector<std::string>(const std::string&)>& columns, const Settings& settings);

void register_database_figures(rpc::Registry& registry, FigureServices services);

}  // namespace velkor::core
