// The child's side of the reading process: limits first, then one job.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "books/receipts/einvoice_reader.h"
#include "books/receipts/ocr.h"
#include "books/receipts/pdf_content.h"
#include "books/receipts/reader_process.h"
#include "common/encoding.h"
#include "common/json_reader.h"

namespace velkor::books::receipts {
namespace {

// Every PDF job reads at most this many pages.
constexpr int kMaxPages = 10;

void limit(int resource, rlim_t value, rlim_t hard) {
  rlimit r{value, hard};
  ::setrlimit(resource, &r);
}

bool read_exact(int fd, std::string& out, size_t n) {
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Reads one byte at a time so nothing past the newline is consumed, because the job's raw bytes
// follow on the same descriptor. Returns false at end of input, on error, or when max bytes pass
// without a newline.
bool read_line(int fd, std::string& out, size_t max) {
  out.clear();
  char c;
  while (out.size() < max) {
    const ssize_t r = ::read(fd, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (c == '\n') return true;
    out.push_back(c);
  }
  return false;
}

Json refusal(const Error& e) {
  return Json{{"ok", false}, {"code", e.code}, {"meldung", e.message}, {"detail", e.detail}};
}

Json run_job(const Json& job, const std::string& bytes) {
  const std::string task = job.value("aufgabe", "");
  if (task == "anhaenge") {
    auto files = pdf_embedded_files(bytes);
    if (!files) return refusal(files.error());
    Json list = Json::array();
    // Attachments may be binary, so their bytes travel base64-encoded inside the JSON answer.
    for (const auto& f : *files) list.push_back(Json{{"name", f.name}, {"daten", base64_encode(f.bytes)}});
    return Json{{"ok", true}, {"anhaenge", list}};
  }
  if (task == "seitentext") {
    auto pages = pdf_page_texts(bytes, kMaxPages);
    if (!pages) return refusal(pages.error());
    return Json{{"ok", true}, {"seiten", *pages}};
  }
  if (task == "ocr") {
    auto text = job.value("pdf", false) ? ocr_pdf_pages(bytes, kMaxPages) : ocr_image(bytes);
    if (!text) return refusal(text.error());
    return Json{{"ok", true}, {"text", text->text}, {"ms", text->milliseconds}, {"seiten", text->pages}};
  }
  return refusal(make_error("aufgabe_unbekannt", "Unbekannte Leseaufgabe.", task));
}

}  // namespace

int reader_child_main(int argc, char** argv) {
  long memory_mb = 768, cpu_s = 60;
  // Options come as name-value pairs. A value strtol cannot parse gives 0, which turns that limit
  // off.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--speicher-mb") memory_mb = std::strtol(argv[i + 1], nullptr, 10);
    if (a == "--cpu-s") cpu_s = std::strtol(argv[i + 1], nullptr, 10);
  }
  // Nothing of the server (its sockets, its database) stays open in the decoder.
  ::close_range(3, ~0U, 0);
  // Soft and hard address-space limits are equal, so this process can never raise the limit again.
  if (memory_mb > 0) limit(RLIMIT_AS, static_cast<rlim_t>(memory_mb) << 20, static_cast<rlim_t>(memory_mb) << 20);
  // No core dumps, and with FSIZE 0 no written files. The environment line below allows one OpenMP
  // thread.
  limit(RLIMIT_CORE, 0, 0);
  limit(RLIMIT_FSIZE, 0, 0);
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  try {
    for (;;) {
      std::string line, bytes;
      // Each job is one JSON line with "laenge", then that many raw bytes; one JSON line goes
      // back. End of input before a new line is exit 0, while a cut-off or over-long line is exit
      // 2.
      if (!read_line(0, line, 64 * 1024)) return line.empty() ? 0 : 2;
      auto job = read_json(line, 8);
      if (!job || !job->is_object()) return 2;
      const size_t length = job->value("laenge", size_t{0});
      if (length > kMaxReceiptBytes || !read_exact(0, bytes, length)) return 2;
      // CPU time counts over the process's life: each job gets its own allowance.
      if (cpu_s > 0) {
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        // The soft limit is whole seconds spent plus one, plus the allowance: 12.4 s used with 60
        // s allowed gives 73. Passing it raises SIGXCPU, which ends the process by default. The
        // hard limit stays infinite so the next job can move the soft one.
        const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
        limit(RLIMIT_CPU, spent + static_cast<rlim_t>(cpu_s), RLIM_INFINITY);
      }
      // dump(-1) yields a single line, and replace substitutes invalid UTF-8, such as from page
      // texts, instead of throwing.
      const std::string answer = run_job(*job, bytes).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
      size_t off = 0;
      // Writes may be partial, so the loop continues until the whole answer is out and exits with
      // 2 if stdout fails.
      while (off < answer.size()) {
        const ssize_t n = ::write(1, answer.data() + off, answer.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 2;
        off += static_cast<size_t>(n);
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory under the address-space limit gives 3; any other exception gives 4.
    return 3;
  } catch (...) {
    return 4;
  }
}

}  // namespace velkor::books::receipts
