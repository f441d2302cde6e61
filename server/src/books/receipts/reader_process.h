// The reading child process: PDF and image decoding (poppler, tesseract) run in
// `velkor-server belegleser`, started on the first job and kept for the next ones,
// under an address-space limit and a CPU limit per job, so a hostile attachment or a
// deflate bomb ends only the child and its job. The server side runs one job at a time
// per ReaderProcess (a mutex); a child that crashed, ran out of time or answered
// nonsense is ended and the next job starts a fresh one; after kJobsPerChild jobs it is
// replaced to bound what a long-lived decoder may leak. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::books::receipts {

struct ReaderLimits {
  int memory_mb = 768;
  int cpu_seconds = 60;
  int wall_seconds = 90;
};

class ReaderProcess {
 public:
  // `program` is the velkor-server binary; empty: the one beside this executable.
  explicit ReaderProcess(std::string program = {}, ReaderLimits limits = {});

  // Runs one job ({"aufgabe": "anhaenge" | "seitentext" | "ocr", …} with the file
  // bytes) and returns the child's answer object. Errors: the child's own refusal
  // (its code and German message, e.g. "pdf_kaputt"), or "beleg_unlesbar" with
  // "Der Beleg ließ sich nicht lesen (⟨Grund⟩). Bitte die Werte von Hand eintragen —
  // der Beleg ist gespeichert." when the child crashed, ran out of memory or time.
  Result<Json> run(const Json& job, std::string_view bytes);

  const std::string& program() const { return program_; }

  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  static constexpr int kJobsPerChild = 200;

 private:
  Status start();  // under mu_
  void stop();     // under mu_

  std::string program_;
  ReaderLimits limits_;
  std::mutex mu_;
  int pid_ = -1;
  int fd_ = -1;
  int jobs_ = 0;
};

// The text of a job that ended the child, for the reason given.
Error unreadable(const std::string& reason, const std::string& detail = {});

// The child's side: applies the limits from `args` ("--speicher-mb N", "--cpu-s N" per
// job), then answers jobs from standard input on standard output, one JSON line each,
// until standard input ends. Returns the process's exit code.
int reader_child_main(int argc, char** argv);

}  // namespace velkor::books::receipts
