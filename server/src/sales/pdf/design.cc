#include "sales/pdf/design.h"
