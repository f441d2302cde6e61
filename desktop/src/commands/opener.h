// Handing a file or an address to the system's default program. The platform layer
// supplies the real one; tests record the calls. Implementations must be thread-safe.
#pragma once

#include <string>

#include "common/result.h"

namespace velkor::desktop {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a local file with its default program. Errors carry the system's text in `detail`.
  virtual Status open_file(const std::string& path) = 0;
  // Opens a web, mail or telephone address; the caller has checked it with opener_allows.
  virtual Status open_url(const std::string& url) = 0;
};

}  // namespace velkor::desktop
