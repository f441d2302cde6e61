// /storage/v1/…: the bucket `documents` as the storage client of the client library
// calls it. Uploads (never overwriting), downloads for members, signed links and the
// downloads through them, removal by key and listing. The key's first segment is an
// area; members need the module `documents` (view to read, sign and list, create to
// upload, delete to remove). Metadata lives in the internal table storage_objects, the
// bytes under the data directory. Thread-safe: each call has its own transaction.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/clock.h"
#include "platform/db/database.h"
#include "platform/http/http_message.h"
#include "platform/rest/access.h"
#include "platform/storage/bucket_files.h"

namespace velkor::storage {

inline constexpr const char* kBucket = "documents";

struct StorageOptions {
  std::string root;                                  // ⟨data dir⟩/storage/documents
  uint64_t max_file_bytes = 25ull << 20;             // larger uploads get 413
  std::chrono::seconds default_link_validity{3600};  // when a signing request names none
  std::chrono::seconds max_link_validity{7 * 24 * 3600};
  std::string link_secret;  // HMAC key of signed links
};

class StorageService {
 public:
  // Errors "storage_io" when the folder cannot be made.
  static Result<std::unique_ptr<StorageService>> open(db::Database& database, const Clock& clock,
                                                      StorageOptions options);

  // Downloads through a signed link (GET/HEAD /storage/v1/object/sign/…?token=): they
  // need neither installation key nor session, so they are served before anyone is
  // identified. False for every other request.
  static bool is_signed_download(const http::HttpRequest& request);
  http::HttpResponse signed_download(const http::HttpRequest& request) const;

  // Everything else below /storage/v1/, for an identified caller.
  http::HttpResponse handle(const rest::Caller& caller, const http::HttpRequest& request) const;

 private:
  StorageService(db::Database& database, const Clock& clock, StorageOptions options, BucketFiles files);

  http::HttpResponse upload(const rest::Caller& caller, const http::HttpRequest& request, std::string_view key,
                            bool replace) const;
  http::HttpResponse download(const rest::Caller& caller, const http::HttpRequest& request, std::string_view key) const;
  http::HttpResponse info(const rest::Caller& caller, std::string_view key) const;
  http::HttpResponse sign(const rest::Caller& caller, const http::HttpRequest& request, std::string_view key) const;
  http::HttpResponse sign_many(const rest::Caller& caller, const http::HttpRequest& request) const;
  http::HttpResponse remove(const rest::Caller& caller, const http::HttpRequest& request) const;
  http::HttpResponse list(const rest::Caller& caller, const http::HttpRequest& request) const;
  std::string signed_path(const std::string& key, std::chrono::seconds validity) const;

  db::Database& database_;
  const Clock& clock_;
  StorageOptions options_;
  BucketFiles files_;
};

}  // namespace velkor::storage
