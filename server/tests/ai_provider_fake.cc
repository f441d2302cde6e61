/*
 * Starts the fake AI provider script under node as a child process whose stdout is a pipe. Reads
 * its first printed line as JSON and keeps the url and the port taken from it. rule, requests and
 * reset then send HTTP to that port. The destructor terminates and reaps the child.
 */
#include "server/tests/ai_provider_fake.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "common/source_dir.h"
#include "server/tests/test_client.h"

namespace velkor::testing {

AiProviderFake::AiProviderFake() {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  std::string script = std::string(source_dir()) + "/tools/fakes/ai-provider.mjs";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails, so the child never runs the parent's code below.
    _exit(127);
  }
  // The parent closes its write end so the read loop sees end of file if the child exits before
  // printing a newline.
  close(fds[1]);
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  Json info = Json::parse(line, nullptr, false);
  if (info.is_discarded() || !info.contains("url")) {
    ADD_FAILURE() << "Der KI-Teststand startete nicht: " << line;
    return;
  }
  url_ = info["url"].get<std::string>();
  port_ = static_cast<uint16_t>(std::stoi(url_.substr(url_.rfind(':') + 1)));
}

AiProviderFake::~AiProviderFake() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void AiProviderFake::rule(const Json& rule) const {
  auto r = http_request(port_, "POST", "/_fake/regeln", {{"Content-Type", "application/json"}}, rule.dump());
  ASSERT_EQ(r.status, 200) << r.body;
}

Json AiProviderFake::requests() const { return http_request(port_, "GET", "/_fake/anfragen").json(); }

void AiProviderFake::reset() const { http_request(port_, "POST", "/_fake/zuruecksetzen"); }

}  // namespace velkor::testing
