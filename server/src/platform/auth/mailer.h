// System mail (invitations, password reset, e-mail change). With SMTP settings it
// sends through libcurl; without them it writes .eml files into ⟨data⟩/outbox and
// logs each file name. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/result.h"

namespace velkor::auth {

// A file sent with a mail. The name is sent with every character outside
// A–Z, a–z, 0–9, ".", "-" and "_" replaced by "_".
struct MailAttachment {
  std::string name;
  std::string content_type;
  std::string bytes;
};

struct Mail {
  std::string to;
  std::string subject;
  std::string text;                  // plain text body
  std::string html;                  // HTML body
  std::string from_name = "Velkor";  // shown before the sender address
  // Where answers go (the letterhead's address); empty or not a plain address: none.
  std::string reply_to;
  std::vector<MailAttachment> attachments;
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Errors "mail_failed" with a German message; the mail is then not sent.
  virtual Status send(const Mail& mail) = 0;
};

struct SmtpSettings {
  std::string host;  // empty: write to the outbox instead
  int port = 587;
  std::string user;
  std::string password;          // never logged
  std::string tls = "starttls";  // "none", "starttls" or "tls"
  std::string from = "velkor@localhost";
};

// The mail's Date header and the outbox's file names come from `clock`.
std::unique_ptr<Mailer> make_mailer(const SmtpSettings& smtp, const std::string& data_dir,
                                    std::function<void(const std::string&)> log, const Clock& clock);

// The message as it goes on the wire (headers, multipart text and HTML, CR LF).
std::string render_mime(const Mail& mail, const std::string& from, const std::string& message_id,
                        const std::string& date);

}  // namespace velkor::auth
