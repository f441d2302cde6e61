/*
 * Sends HTTP requests through libcurl's blocking easy interface: a simple form POST with one
 * overall timeout, and a general call with a deadline, an idle limit, a body cap and an optional
 * fixed connect address. In http_call, the body, header and progress callbacks share one Transfer
 * record on the caller's stack. They update last_byte and set stop when they end the transfer.
 * After curl_easy_perform returns, stop and the curl code are mapped to one error code. Each call
 * creates and frees its own handle, and the process-wide curl_global_init runs once before the
 * first handle.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace velkor {
namespace {

// Appends each received chunk to the std::string given as user data. It returns the full byte
// count, because a smaller number would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

Result<HttpReply> http_post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::chrono::milliseconds timeout) {
  static std::once_flag once;
  // curl_global_init must run before any handle exists; the once_flag keeps concurrent first calls
  // from running it twice from this function.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return make_error("http_failed", "Der Dienst ist gerade nicht erreichbar.", "curl init");
  std::string body;
  // Keys and values are percent-escaped separately and joined with '=' and '&'. For example,
  // {"a","x y"} and {"b","1&2"} give "a=x%20y&b=1%262".
  for (const auto& [k, v] : fields) {
    char* ek = curl_easy_escape(curl, k.c_str(), static_cast<int>(k.size()));
    char* ev = curl_easy_escape(curl, v.c_str(), static_cast<int>(v.size()));
    if (!body.empty()) body += '&';
    body += std::string(ek) + "=" + ev;
    curl_free(ek);
    curl_free(ev);
  }
  HttpReply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // curl reads this buffer during perform without copying it, so body must stay alive until
  // perform returns; it does, as a local.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Without NOSIGNAL, curl may use signals for timeouts, which is unsuitable when several threads
  // call this at once.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  CURLcode rc = curl_easy_perform(curl);
  // The status stays 0 when no response line arrived. It is read before cleanup, because the
  // handle is gone afterwards.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK)
    return make_error("http_failed", "Der Dienst ist gerade nicht erreichbar.", curl_easy_strerror(rc));
  return reply;
}

}  // namespace velkor

namespace velkor {
namespace {

// Shared by the three callbacks of one http_call. call and reply point into that call's frame and
// live only while curl_easy_perform runs.
struct Transfer {
  const HttpCall* call;
  HttpReply* reply;
  std::chrono::steady_clock::time_point last_byte;
  std::string stop;  // why the transfer was ended by us: "deadline", "idle", "size"
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->last_byte = std::chrono::steady_clock::now();
  // The cap is checked before appending, so the body never exceeds max_bytes. With a cap of 10, a
  // 10-byte body plus a 1-byte chunk gives 11 > 10 and stops the transfer. Returning 0 makes curl
  // fail with a write error, and stop tells http_call why.
  if (t->reply->body.size() + n > t->call->max_bytes) {
    t->stop = "size";
    return 0;
  }
  t->reply->body.append(data, n);
  if (t->call->on_data) t->call->on_data(std::string_view(data, n));
  return n;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// curl passes one header line at a time, including the status line and the blank end line. Lines
// without a colon are skipped. Names are lower-cased so the match ignores case, and a repeated
// header overwrites the earlier one. For example, "Retry-After:  120\r\n" yields "120".
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->last_byte = std::chrono::steady_clock::now();
  std::string line(data, n);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
    if (name == "content-type") t->reply->content_type = value;
    if (name == "retry-after") t->reply->retry_after = value;
  }
  return n;
}

// curl calls this periodically even when no bytes arrive, which lets the idle check fire during
// silence. A nonzero return aborts the transfer, and stop records which limit ended it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  if (now >= t->call->deadline) {
    t->stop = "deadline";
    return 1;
  }
  if (now - t->last_byte >= t->call->idle_limit) {
    t->stop = "idle";
    return 1;
  }
  return 0;
}

}  // namespace

Result<HttpReply> http_call(const HttpCall& call) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // The time left is computed once. A deadline already past fails here, before any handle is
  // created.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(call.deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return make_error("http_deadline", "Die Zeit für diese Anfrage ist abgelaufen.", "deadline");
  CURL* curl = curl_easy_init();
  if (!curl) return make_error("http_failed", "Der Dienst ist gerade nicht erreichbar.", "curl init");
  HttpReply reply;
  // last_byte starts now, so a connection that never sends a byte also counts as idle.
  Transfer t{&call, &reply, std::chrono::steady_clock::now(), {}};
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : call.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
  curl_slist* resolve = nullptr;
  if (!call.connect_address.empty()) {
    // "host:port:address" pins the connection to the address that was checked.
    CURLU* u = curl_url();
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(u, CURLUPART_URL, call.url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      std::string h = host;
      // A bracketed IPv6 host such as "[::1]" is stripped to "::1" for the resolve entry's host
      // part.
      if (h.size() > 1 && h.front() == '[') h = h.substr(1, h.size() - 2);
      std::string addr =
          call.connect_address.find(':') != std::string::npos ? "[" + call.connect_address + "]" : call.connect_address;
      resolve = curl_slist_append(resolve, (h + ":" + port + ":" + addr).c_str());
    }
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    // resolve stays null if the URL, its host or its port cannot be read. The handle and header
    // list are freed by hand here, because the common cleanup below is not reached.
    if (!resolve) {
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
      return make_error("http_failed", "Die Adresse des Dienstes ist ungültig.", "bad url");
    }
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  }
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  // Any method other than GET sends call.body as the request body, even when it is empty.
  if (call.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // The progress callback is only invoked when NOPROGRESS is off, so the deadline and idle checks
  // depend on this line.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  // curl's own timeout is 50 ms past the deadline, as a backstop. The progress callback normally
  // ends the call first, and either path becomes "http_deadline".
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()) + 50);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty string makes curl offer every encoding it supports and decode the reply. on_body
  // therefore sees decoded bytes, and max_bytes limits the decoded size.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  // The handle is cleaned up before the lists it references are freed.
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  // "size" is checked first, because curl then reports only a generic write error. The other stop
  // reasons follow in order.
  if (t.stop == "size")
    return make_error("http_too_large", "Die Antwort des Dienstes ist zu groß.", std::to_string(call.max_bytes));
  if (t.stop == "deadline" || rc == CURLE_OPERATION_TIMEDOUT)
    return make_error("http_deadline", "Die Zeit für diese Anfrage ist abgelaufen.", curl_easy_strerror(rc));
  if (t.stop == "idle") return make_error("http_idle", "Der Dienst schweigt zu lange.", "idle");
  if (rc != CURLE_OK)
    return make_error("http_failed", "Der Dienst ist gerade nicht erreichbar.", curl_easy_strerror(rc));
  return reply;
}

}  // namespace velkor
