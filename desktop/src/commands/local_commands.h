// The program's table of local commands: `datei_ablegen` and the company-folder
// commands (`tam_*`), which answer "Noch nicht verfügbar." until the folder library
// exists. The services must outlive the table.
#pragma once

#include "commands/command_table.h"
#include "commands/datei_ablegen.h"

namespace velkor::desktop {

CommandTable make_local_commands(DateiAblegen& datei_ablegen);

}  // namespace velkor::desktop
