/*
 * Turns a Mail into a MIME message and delivers it in one of two ways chosen by make_mailer. With
 * no SMTP host, OutboxMailer writes the message as an owner-only .eml file under the data
 * directory; otherwise SmtpMailer uploads it through libcurl's SMTP client. Both reject the
 * recipient through safe_address first and build the text with render_mime, which uses the header
 * helpers here so that typed text cannot form headers of its own. The injected Clock supplies the
 * Date header and the outbox file names.
 */
#include "platform/auth/mailer.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/crypto.h"
#include "common/encoding.h"

namespace velkor::auth {
namespace {

// Header texts with non-ASCII characters travel as RFC 2047 encoded words. Line breaks
// become blanks, so a text typed by a person can never start a header of its own.
std::string header_text(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // A single byte at 0x80 or above is enough: the whole text is then base64-encoded as one encoded
  // word.
  for (unsigned char c : text)
    if (c >= 0x80) return "=?UTF-8?B?" + base64_encode(text) + "?=";
  return text;
}

// A sender name as a header phrase: line breaks dropped (no header can be smuggled in),
// non-ASCII as an encoded word, otherwise quoted.
std::string display_name(std::string name) {
  std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
  // A name that is empty after stripping falls back to the sender name Velkor.
  if (name.empty()) name = "Velkor";
  for (unsigned char c : name)
    if (c >= 0x80) return header_text(name);
  // Quotes and backslashes are escaped so the quoted phrase cannot end early: Max "M" becomes "Max
  // \"M\"".
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Base64 body lines of at most 76 characters.
std::string body_base64(const std::string& text) {
  std::string b = base64_encode(text), out;
  // Every slice, including the shorter last one, ends in CR LF. An empty text gives an empty body.
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

std::string rfc2822(std::chrono::system_clock::time_point at) {
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  // Always formatted from gmtime_r, so the zone written is +0000.
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// Refuses addresses that could inject headers or SMTP commands.
bool safe_address(const std::string& a) {
  // Rejects spaces, control bytes below 0x21 and the characters that bracket or separate
  // addresses. The recipient can then be wrapped in angle brackets both in the To header and in
  // the RCPT command.
  if (a.empty() || a.size() > 320 || a.find('@') == std::string::npos) return false;
  for (unsigned char c : a)
    if (c < 0x21 || c == '<' || c == '>' || c == ',' || c == ';') return false;
  return true;
}

// Writes each mail into dir_ instead of sending it. sequence_ is atomic so concurrent sends get
// distinct running numbers. clock_ is held by reference, so the Clock must outlive the mailer.
class OutboxMailer final : public Mailer {
 public:
  OutboxMailer(std::string dir, std::string from, std::function<void(const std::string&)> log, const Clock& clock)
      : dir_(std::move(dir)), from_(std::move(from)), log_(std::move(log)), clock_(clock) {}

  Status send(const Mail& mail) override {
    if (!safe_address(mail.to)) return make_error("mail_failed", "Ungültige Empfängeradresse.");
    std::error_code ec;
    // The directory is created on every send. A failure here surfaces only when the file below
    // cannot be written.
    std::filesystem::create_directories(dir_, ec);
    std::string id = random_uuid();
    // Names sort in sending order: time to the millisecond, then a running number.
    auto now = clock_.now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char stamp[64];
    std::tm tm{};
    gmtime_r(&t, &tm);
    size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
    // Appends three millisecond digits, Z, a dash and a six-digit running number to the
    // YYYYMMDDTHHMMSS stamp. The modulo keeps the number at six digits.
    std::snprintf(stamp + n, sizeof stamp - n, "%03lldZ-%06llu", static_cast<long long>(ms),
                  static_cast<unsigned long long>(++sequence_ % 1000000));
    // Only the first eight characters of the UUID go into the file name; the full UUID forms the
    // Message-ID.
    std::string path = dir_ + "/" + stamp + "-" + id.substr(0, 8) + ".eml";
    // Mails carry sign-in links: only the owner may read them.
    mode_t old = ::umask(077);
    std::ofstream out(path, std::ios::binary);
    out << render_mime(mail, from_, id + "@velkor", rfc2822(now));
    out.close();
    ::umask(old);
    // Testing after close also catches errors from flushing the buffered write.
    if (!out) return make_error("mail_failed", "Die Mail ließ sich nicht ablegen.", path);
    if (log_) log_("Mail abgelegt: " + path);
    return ok_status();
  }

 private:
  std::string dir_, from_;
  std::function<void(const std::string&)> log_;
  std::atomic<unsigned long long> sequence_{0};
  const Clock& clock_;
};

struct Upload {
  const std::string* data;
  size_t pos = 0;
};

// libcurl read callback: copies up to size times count bytes of the message from pos and advances
// pos. Returning 0 at the end tells libcurl the upload is complete.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  size_t n = std::min(size * count, u->data->size() - u->pos);
  std::memcpy(buffer, u->data->data() + u->pos, n);
  u->pos += n;
  return n;
}

class SmtpMailer final : public Mailer {
 public:
  SmtpMailer(SmtpSettings s, std::function<void(const std::string&)> log, const Clock& clock)
      : s_(std::move(s)), log_(std::move(log)), clock_(clock) {
    // curl_global_init runs once per process, when the first SmtpMailer is built.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  Status send(const Mail& mail) override {
    if (!safe_address(mail.to)) return make_error("mail_failed", "Ungültige Empfängeradresse.");
    std::string message = render_mime(mail, s_.from, random_uuid() + "@velkor", rfc2822(clock_.now()));
    CURL* curl = curl_easy_init();
    if (!curl) return make_error("mail_failed", "Der Mailversand ist gerade nicht möglich.", "curl init");
    std::string scheme = s_.tls == "tls" ? "smtps://" : "smtp://";
    std::string url = scheme + s_.host + ":" + std::to_string(s_.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (s_.tls == "starttls") curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Credentials are set only when a user name is configured.
    if (!s_.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, s_.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, s_.password.c_str());
    }
    std::string from = "<" + s_.from + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    // upload and message live in this stack frame, which outlasts curl_easy_perform, the call that
    // reads them.
    Upload upload{&message};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // libcurl's error text goes into the detail, not the German message.
    if (rc != CURLE_OK) return make_error("mail_failed", "Die Mail ließ sich nicht versenden.", curl_easy_strerror(rc));
    if (log_) log_("Mail über " + s_.host + " versendet");
    return ok_status();
  }

 private:
  SmtpSettings s_;
  std::function<void(const std::string&)> log_;
  const Clock& clock_;
};

// An address that cannot break out of its header: no blanks, controls or brackets.
bool plain_address(const std::string& a) {
  if (a.empty() || a.size() > 254 || a.find('@') == std::string::npos) return false;
  for (unsigned char c : a)
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"') return false;
  return true;
}

}  // namespace

// Writes the headers, then a multipart/alternative with the plain text first and the HTML second,
// both base64. With attachments, that block is wrapped as the first part of a multipart/mixed
// whose later parts are the files.
std::string render_mime(const Mail& mail, const std::string& from, const std::string& message_id,
                        const std::string& date) {
  // The boundary comes from the first eight characters of the message ID. The mixed boundary adds
  // "-m" so the two never coincide.
  std::string boundary = "velkor-" + message_id.substr(0, 8);
  std::string m;
  m += "From: " + display_name(mail.from_name) + " <" + from + ">\r\n";
  m += "To: <" + mail.to + ">\r\n";
  // Reply-To is written only for a plain address; anything else, including an empty string, is
  // dropped without error.
  if (plain_address(mail.reply_to)) m += "Reply-To: <" + mail.reply_to + ">\r\n";
  m += "Subject: " + header_text(mail.subject) + "\r\n";
  m += "Date: " + date + "\r\n";
  m += "Message-ID: <" + message_id + ">\r\n";
  m += "MIME-Version: 1.0\r\n";
  // With files the text parts go inside a multipart/mixed beside them.
  const std::string mixed = boundary + "-m";
  if (!mail.attachments.empty())
    m += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n--" + mixed + "\r\n";
  m += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += body_base64(mail.text);
  m += "--" + boundary + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += body_base64(mail.html);
  m += "--" + boundary + "--\r\n";
  if (mail.attachments.empty()) return m;
  for (const MailAttachment& a : mail.attachments) {
    std::string name;
    for (char c : a.name)
      name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
    m += "--" + mixed + "\r\nContent-Type: " + a.content_type + "; name=\"" + name +
         "\"\r\nContent-Disposition: attachment; filename=\"" + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += body_base64(a.bytes);
  }
  m += "--" + mixed + "--\r\n";
  return m;
}

std::unique_ptr<Mailer> make_mailer(const SmtpSettings& smtp, const std::string& data_dir,
                                    std::function<void(const std::string&)> log, const Clock& clock) {
  // An empty host selects the outbox at data_dir/outbox, still using the SMTP from address as
  // sender.
  if (smtp.host.empty()) return std::make_unique<OutboxMailer>(data_dir + "/outbox", smtp.from, std::move(log), clock);
  return std::make_unique<SmtpMailer>(smtp, std::move(log), clock);
}

}  // namespace velkor::auth
