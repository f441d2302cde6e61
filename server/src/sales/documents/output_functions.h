// Printed output of documents: the server functions "beleg-pdf" (the PDF),
// "beleg-xml" (the bare XRechnung XML) and "beleg-vorschau" (PNG pages of a document
// or of the layout settings' sample, 1.5 px per pt or the asked "skala" up to 3), and the procedures that store
// designs: dokument_layout_speichern (a kind's layout at the area's or the company's level) and
// beleg_design_als_standard (the company's default design). Rights: reading the document's area's documents (module
// `invoices`); storing designs needs the settings right where the design lives.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::sales::documents {

void register_output(rpc::Registry& registry);

}  // namespace velkor::sales::documents
