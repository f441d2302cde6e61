// Test support: the source tree's folder, for tests that read case tables and goldens.
// Kept out of the compile flags so that a clone in another folder reuses the compile cache.
#pragma once

namespace velkor::testing {

// The absolute path of the source tree this build was configured from.
const char* source_dir();

}  // namespace velkor::testing
