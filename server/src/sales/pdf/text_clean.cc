// Filled in by its author.
#include "sales/pdf/layout.h"
