// The write rule of the shared `files` table: a file lies in its area's folder of the
// store and belongs to an owner (a contact, a firm, a document …) that the caller may
// see in that same area. Stateless; runs in the caller's transaction.
#pragma once

#include "platform/rest/catalog.h"

namespace velkor::sales {

// Errors: 42501 "Die Datei muss im Ablageordner dieses Bereichs liegen." for a storage
// key outside the area's folder; 42501 "Das verknüpfte Objekt gibt es in diesem Bereich
// nicht." for an owner of another company or area, one the caller may not see, or one
// that does not exist (alike, so ids of other companies cannot be probed); 22023 for an
// owner kind files cannot belong to. A row without an owner id is not an error.
Status check_file_write(const rest::WriteCheck& w);

}  // namespace velkor::sales
