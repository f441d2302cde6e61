// Test support: a blocking HTTP/1.1 client for loopback (one request per connection)
// and a server instance on a temporary data directory with two companies.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "platform/app/instance.h"

namespace velkor::testing {

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  Json json() const { return Json::parse(body, nullptr, false); }
};

Reply http_request(uint16_t port, const std::string& method, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& headers = {}, const std::string& body = "");

// A started server on a fresh temporary directory, removed again on destruction.
// `adjust` changes its settings before it starts (a test clock, test faults).
class TestServer {
 public:
  explicit TestServer(const std::function<void(Settings&)>& adjust = {});
  ~TestServer();

  uint16_t port() const { return instance_->port; }
  const std::string& data_dir() const { return dir_; }
  app::Instance& instance() { return *instance_; }
  // Runs one statement as the server itself (test set-up); fails the test on error.
  void sql(const std::string& text) const;

  // A profile with the e-mail ⟨tag⟩@example.org and its active membership (id ⟨tag⟩)
  // in an area with a role.
  void add_member(const std::string& user, const std::string& area, const std::string& role,
                  const std::string& tag) const;
  // A procedure call, and inserts and updates that answer the written rows.
  Reply rpc(const std::string& user, const std::string& name, const Json& body) const;
  Reply insert(const std::string& user, const std::string& table, const Json& row) const;
  Reply patch(const std::string& user, const std::string& table, const std::string& id, const Json& values) const;

  // A signed access token for a person (role "authenticated").
  std::string token_for(const std::string& user_id) const;

  // Sends a request with the installation key and, when given, the person's token.
  Reply call(const std::string& method, const std::string& target, const std::string& user_id = "",
             const std::string& body = "", std::vector<std::pair<std::string, std::string>> headers = {}) const;

 private:
  std::string dir_;
  std::unique_ptr<app::Instance> instance_;
};

}  // namespace velkor::testing
