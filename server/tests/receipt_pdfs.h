// Test support: small PDFs built byte by byte for the receipt readers — a page of
// text, embedded files in a flat name tree or under Kids, streams stored or deflated,
// and a deflate bomb (a small stream that inflates to gigabytes).
#pragma once

#include <string>
#include <vector>

namespace velkor::testing {

struct PdfAttachment {
  std::string name;
  std::string bytes;
  bool deflate = true;
};

struct PdfSpec {
  std::string page_text;  // empty: a page without text
  std::vector<PdfAttachment> attachments;
  bool kids = false;          // the name tree split into two Kids nodes
  size_t bomb_gigabytes = 0;  // > 0: one attachment "factur-x.xml" that inflates to that many GiB of zeros
};

std::string build_pdf(const PdfSpec& spec);

// `spec`'s PDF with an incremental update appended: a new revision whose catalogue
// names only `added` as embedded file (the first revision's attachments are replaced).
std::string build_updated_pdf(const PdfSpec& spec, const PdfAttachment& added);

// Deflated with zlib framing.
std::string deflate(const std::string& bytes);

}  // namespace velkor::testing
