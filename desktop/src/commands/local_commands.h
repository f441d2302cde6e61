// The program's table of local commands: `datei_ablegen`, the company-folder commands
// of desktop/tam (`tam_schleuse` … `tam_suchen`), and the file and listing commands
// (`tam_datei_lesen` …), which answer "Noch nicht verfügbar." until they exist. The
// services must outlive the table.
#pragma once

#include "commands/command_table.h"
#include "commands/datei_ablegen.h"
#include "tam/tam.h"

namespace velkor::desktop {

CommandTable make_local_commands(DateiAblegen& datei_ablegen, tam::Tam& tam);

// `velkor-desktop --befehl` runs one command in a fresh process, where no folder index
// has been read yet: for the commands that answer from the index it is read first
// (through the gate like any build). Other commands are left alone.
void prepare_one_shot(std::string_view command, tam::Tam& tam);

}  // namespace velkor::desktop
