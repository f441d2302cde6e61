// Filled in by its author.
#include "sales/pdf/render.h"
