// Filled in by its author.
#include "sales/pdf/cii_invoice.h"
