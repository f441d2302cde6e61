// What the program hands to other programs. A saved file is opened with its default
// program only when it is a document: opening an arbitrary file (a script, a .desktop
// entry) from content the interface sent would run it. Addresses go to the system
// only as web, mail or telephone links. Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace velkor::desktop {

// True for the document endings pdf, xml, csv, txt, ics, zip, png, jpg, jpeg, webp,
// gif, md (any case).
bool opens_after_saving(std::string_view file_name);

// True for http:, https:, mailto: and tel: addresses (scheme in any case).
bool opener_allows(std::string_view url);

}  // namespace velkor::desktop
