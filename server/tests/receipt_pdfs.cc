/*
 * Builds small PDF files as strings for the receipt-reading tests. build_pdf collects object
 * bodies in a vector whose index plus one is the object number, so an object can refer to a number
 * computed before it is added. It then writes them out with a cross-reference table of their byte
 * offsets and a trailer naming the catalogue as root. Attachments become EmbeddedFile streams with
 * Filespec entries listed in a name tree, with bytes from deflate or zero_bomb. build_updated_pdf
 * reads back the trailer of build_pdf's output and appends an incremental update that replaces the
 * catalogue.
 */
#include "server/tests/receipt_pdfs.h"

#include <zlib.h>

#include <sstream>

namespace velkor::testing {
namespace {

// Wraps s as a PDF literal string, backslash-escaping parentheses and backslashes that would end
// or escape it early; e.g. a(b becomes (a\(b).
std::string pdf_string(const std::string& s) {
  std::string out = "(";
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + ")";
}

// Zeros deflated in pieces: the stream stays small, whatever it inflates to.
std::string zero_bomb(size_t gigabytes) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  const std::string chunk(1 << 20, '\0');
  std::string out;
  char buf[1 << 16];
  // Each chunk is 1 MiB of zeros, so 1 GiB is 1024 chunks; callers only pass gigabytes > 0, since
  // with 0 no chunk is fed and Z_FINISH is never sent.
  const size_t chunks = gigabytes * 1024;
  for (size_t i = 0; i < chunks; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(chunk.size());
    // Only the last chunk finishes the stream, so zlib writes the end of the stream once.
    const int flush = i + 1 == chunks ? Z_FINISH : Z_NO_FLUSH;
    // While deflate fills the whole 64 KiB buffer more output may be pending, so the loop drains
    // until a call leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string deflate(const std::string& bytes) {
  // compressBound is the most compress2 can need; compress2 sets size to the real length, and the
  // string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 9);
  out.resize(size);
  return out;
}

std::string build_pdf(const PdfSpec& spec) {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  // add appends a body and returns its object number, counting from 1.
  auto add = [&](std::string body) {
    objects.push_back(std::move(body));
    return static_cast<int>(objects.size());
  };
  // ref is an indirect reference to object n, generation 0.
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };

  // Each line of page_text is shown with Tj, and T* moves down by the 14-unit leading set with TL,
  // starting at 72,770 in 12 pt F1; empty page_text gives an empty stream with /Length 0.
  const std::string content = spec.page_text.empty() ? std::string() : "BT /F1 12 Tf 72 770 Td 14 TL " + [&] {
    std::string lines;
    std::istringstream in(spec.page_text);
    for (std::string line; std::getline(in, line);) lines += pdf_string(line) + " Tj T* ";
    return lines;
  }() + "ET";
  const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const int stream = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  // The page names the Pages node before it exists: with font (1) and stream (2) added, the page
  // becomes 3 and the next add, Pages, 4 = 2 + 2. This holds only while page and Pages are the
  // next two adds in that order.
  const int pages = static_cast<int>(objects.size()) + 2;
  const int page = add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 595 842] /Contents " + ref(stream) +
                       " /Resources << /Font << /F1 " + ref(font) + " >> >> >>");
  add("<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");

  std::vector<PdfAttachment> files = spec.attachments;
  std::vector<std::pair<std::string, int>> specs;
  auto embed = [&](const std::string& name, const std::string& data, bool deflated) {
    // text#2Fxml is the PDF name text/xml with its slash hex-escaped; /Filter /FlateDecode is
    // declared only for deflated data, and /Length is the stored byte count.
    const std::string dict = "<< /Type /EmbeddedFile /Subtype /text#2Fxml" +
                             std::string(deflated ? " /Filter /FlateDecode" : "") + " /Length " +
                             std::to_string(data.size()) + " >>\nstream\n";
    const int ef = add(dict + data + "\nendstream");
    // The Filespec carries the name as /F and /UF and points to the stream through /EF; specs
    // keeps each name with its Filespec number in insertion order for the name tree.
    const int fs = add("<< /Type /Filespec /F " + pdf_string(name) + " /UF " + pdf_string(name) + " /EF << /F " +
                       ref(ef) + " >> /AFRelationship /Alternative >>");
    specs.emplace_back(name, fs);
  };
  for (const auto& f : files) embed(f.name, f.deflate ? deflate(f.bytes) : f.bytes, f.deflate);
  // The bomb is added after the spec's attachments, deflated, under factur-x.xml.
  if (spec.bomb_gigabytes > 0) embed("factur-x.xml", zero_bomb(spec.bomb_gigabytes), true);

  std::string catalog = "<< /Type /Catalog /Pages " + ref(pages);
  if (!specs.empty()) {
    auto names_array = [&](size_t from, size_t to) {
      std::string a = "[";
      for (size_t i = from; i < to; ++i) a += pdf_string(specs[i].first) + " " + ref(specs[i].second) + " ";
      return a + "]";
    };
    int tree = 0;
    // With kids and at least two files, the pairs are split into two leaves under a /Kids root,
    // each with /Limits of its first and last name in insertion order; e.g. three files: half = 1,
    // leaf a holds file 0 and leaf b files 1 and 2.
    if (spec.kids && specs.size() > 1) {
      const size_t half = specs.size() / 2;
      const int a = add("<< /Names " + names_array(0, half) + " /Limits [" + pdf_string(specs[0].first) + " " +
                        pdf_string(specs[half - 1].first) + "] >>");
      const int b = add("<< /Names " + names_array(half, specs.size()) + " /Limits [" + pdf_string(specs[half].first) +
                        " " + pdf_string(specs.back().first) + "] >>");
      tree = add("<< /Kids [" + ref(a) + " " + ref(b) + "] >>");
    } else {
      // Otherwise one node lists every name with its Filespec.
      tree = add("<< /Names " + names_array(0, specs.size()) + " >>");
    }
    catalog += " /Names << /EmbeddedFiles " + ref(tree) + " >>";
  }
  // The catalogue is added last, so it has the highest number and the trailer's /Root points to
  // it.
  const int root = add(catalog + " >>");

  // Version header followed by a comment line of high bytes.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each offset is the byte position of the "n 0 obj" line, which its cross-reference entry
    // points to.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The table starts at object 0, the head of the free list, so it and /Size both count
  // objects.size() + 1 entries.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Each entry is a 10-digit zero-padded offset, generation 00000 and n; with the space and
    // newline it is 20 bytes.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + ref(root) + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string build_updated_pdf(const PdfSpec& spec, const PdfAttachment& added) {
  std::string pdf = build_pdf(spec);
  // Reads the last table's offset (10 is the length of "startxref\n"), then /Size and the /Root
  // number from the trailer build_pdf wrote.
  const size_t prev = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
  const size_t size_at = pdf.rfind("/Size ") + 6;
  const int size = std::stoi(pdf.substr(size_at));
  const size_t root_at = pdf.rfind("/Root ") + 6;
  const int root = std::stoi(pdf.substr(root_at));
  // The pages object is named in the first catalogue; it is unchanged.
  const size_t pages_at = pdf.find("/Type /Catalog /Pages ") + 22;
  const int pages = std::stoi(pdf.substr(pages_at));
  // The new attachment is always deflated, whatever added.deflate holds.
  const std::string data = deflate(added.bytes);
  // New objects take the next free numbers size, size + 1 and size + 2; the catalogue is rewritten
  // under its old number so the update replaces it. E.g. no attachments: objects 1–5, /Size 6, new
  // objects 6, 7, 8, catalogue 5, new /Size 9.
  std::vector<std::pair<int, std::string>> objects{
      {size, "<< /Type /EmbeddedFile /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                 data + "\nendstream"},
      {size + 1,
       "<< /Type /Filespec /F " + pdf_string(added.name) + " /EF << /F " + std::to_string(size) + " 0 R >> >>"},
      {size + 2, "<< /Names [" + pdf_string(added.name) + " " + std::to_string(size + 1) + " 0 R] >>"},
      {root, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /Names << /EmbeddedFiles " +
                 std::to_string(size + 2) + " 0 R >> >>"}};
  std::string xref = "xref\n";
  std::vector<size_t> offsets;
  for (const auto& [n, body] : objects) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t at = pdf.size();
  char line[32];
  // Two subsections: the three consecutive new objects starting at size, then the single rewritten
  // root.
  xref += std::to_string(size) + " 3\n";
  for (int i = 0; i < 3; ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[static_cast<size_t>(i)]);
    xref += line;
  }
  xref += std::to_string(root) + " 1\n";
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[3]);
  xref += line;
  // /Prev links to the first table so readers still find the unchanged objects.
  pdf += xref + "trailer\n<< /Size " + std::to_string(size + 3) + " /Root " + std::to_string(root) + " 0 R /Prev " +
         std::to_string(prev) + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  return pdf;
}

}  // namespace velkor::testing
