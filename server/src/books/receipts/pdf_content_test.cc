// The PDF side of the reader against the command-line tools as oracles: every file the
// reader finds is one that pdfdetach and qpdf list, through Kids, encryption with an
// empty user password, object streams and an incremental update.
#include "books/receipts/pdf_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "server/tests/receipt_pdfs.h"

namespace velkor::books::receipts {
namespace {

using velkor::testing::build_pdf;
using velkor::testing::build_updated_pdf;
using velkor::testing::PdfSpec;

// Scratch directory for one test. mkdtemp fills in the XXXXXX of tmpl in place, and path_ copies
// the result. The destructor deletes the tree through the shell.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vk-pdf-XXXXXX";
    path_ = mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The stream is a temporary, so the file is flushed and closed when the statement ends.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a shell command and returns everything it wrote to standard output; callers send standard
// error to /dev/null. If popen fails, the result is empty.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Sorted, so the order the reader returns files in does not matter against the sorted
// expectations.
std::vector<std::string> names_of(const std::vector<EmbeddedFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.name);
  std::sort(out.begin(), out.end());
  return out;
}

// The attachment names qpdf lists (one per line, the key before " -> ").
std::vector<std::string> qpdf_names(const std::string& path) {
  std::vector<std::string> out;
  // "--password=" gives an empty password, so the encrypted file lists as well.
  std::istringstream in(run("qpdf --password= --list-attachments '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    const auto arrow = line.find(" -> ");
    if (arrow != std::string::npos) out.push_back(line.substr(0, arrow));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PdfContent, EmbeddedFilesAgreeWithQpdfAndPdfdetach) {
  TempDir dir;
  PdfSpec base;
  base.page_text = "Rechnung";
  base.attachments = {{"factur-x.xml", "<rsm:CrossIndustryInvoice/>", true}, {"invoice.xml", "<x/>", false}};
  PdfSpec kids = base;
  kids.kids = true;
  kids.attachments.push_back({"zzz.xml", "<y/>", true});
  write(dir.file("base.pdf"), build_pdf(base));
  write(dir.file("kids.pdf"), build_pdf(kids));
  // enc.pdf is base.pdf encrypted with 256-bit keys, an empty user password and an owner password,
  // which is the case open_pdf unlocks.
  ASSERT_EQ(std::system(("qpdf --encrypt '' eigner 256 -- '" + dir.file("base.pdf") + "' '" + dir.file("enc.pdf") +
                         "' 2>/dev/null")
                            .c_str()) %
                256,
            0);
  // objstm.pdf is kids.pdf rewritten with its objects packed into object streams.
  ASSERT_EQ(std::system(("qpdf --object-streams=generate '" + dir.file("kids.pdf") + "' '" + dir.file("objstm.pdf") +
                         "' 2>/dev/null")
                            .c_str()) %
                256,
            0);
  // update.pdf appends an incremental update to base.pdf. The expectations require that the
  // reader, like qpdf, lists only the update's attachment.
  write(dir.file("update.pdf"), build_updated_pdf(base, {"xrechnung.xml", "<Invoice/>", true}));

  const struct {
    const char* file;
    std::vector<std::string> names;
  } cases[] = {{"base.pdf", {"factur-x.xml", "invoice.xml"}},
               {"kids.pdf", {"factur-x.xml", "invoice.xml", "zzz.xml"}},
               {"enc.pdf", {"factur-x.xml", "invoice.xml"}},
               {"objstm.pdf", {"factur-x.xml", "invoice.xml", "zzz.xml"}},
               {"update.pdf", {"xrechnung.xml"}}};
  // The reader's names and qpdf's names must equal the expectation exactly. pdfdetach's output
  // need only contain each name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto files = pdf_embedded_files(slurp(dir.file(c.file)));
    ASSERT_TRUE(files) << files.error().message;
    EXPECT_EQ(names_of(*files), c.names);
    EXPECT_EQ(qpdf_names(dir.file(c.file)), c.names);
    const std::string listed = run("pdfdetach -list '" + dir.file(c.file) + "' 2>/dev/null");
    for (const auto& n : c.names) EXPECT_NE(listed.find(n), std::string::npos) << listed;
    // The bytes must come back as written, which for enc.pdf means decrypted.
    for (const auto& f : *files) {
      if (f.name == "factur-x.xml") {
        EXPECT_EQ(f.bytes, "<rsm:CrossIndustryInvoice/>");
      }
    }
  }
}

TEST(PdfContent, PageTextAndRefusals) {
  PdfSpec spec;
  spec.page_text = "Rechnung RE-5\nSumme 119,00 EUR";
  auto pages = pdf_page_texts(build_pdf(spec), 10);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_NE((*pages)[0].find("Summe 119,00 EUR"), std::string::npos);

  // Garbage after a PDF header must fail. rfind at position 0 checks that the message starts with
  // the German prefix.
  auto broken = pdf_embedded_files("%PDF-1.7\nkaputt");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message.rfind("Die Datei ließ sich nicht als PDF öffnen: ", 0), 0u);
}

}  // namespace
}  // namespace velkor::books::receipts
