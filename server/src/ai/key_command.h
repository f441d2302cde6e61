// `velkor-server ki-schluessel hinzufuegen --anbieter P [--bezeichnung L] [--adresse URL]`:
// an installation-wide key (shown "systemweit"), the secret read from standard input
// so that it stays out of the shell history and the process list. The key is tested
// against its provider first; nothing is stored when the test fails.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platform/db/database.h"
#include "platform/settings/settings.h"

namespace velkor::ai {

// args without the leading "ki-schluessel". Returns the exit code (0 stored, 1 failed,
// 2 wrong usage); messages go to out and err in German.
int key_command(const std::vector<std::string>& args, db::Database& database, const Clock& clock,
                const Settings& settings, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace velkor::ai
