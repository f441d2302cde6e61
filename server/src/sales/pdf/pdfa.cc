// Filled in by its author.
#include "sales/pdf/pdfa.h"
