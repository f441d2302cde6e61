// The composition root: every subsystem's tables, procedures and server functions,
// gathered for the server and for the in-process API tests alike.
#pragma once

#include "platform/app/instance.h"

namespace velkor {

app::Subsystems all_subsystems();

}  // namespace velkor
