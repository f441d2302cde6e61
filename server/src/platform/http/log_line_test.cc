/*
 * Checks the exact text of access and error lines against a fixed UTC instant. The cases cover
 * query-key extraction, escaping of bytes that could forge fields or lines, and the '-'
 * placeholders for empty fields.
 */
#include "platform/http/log_line.h"

#include <gtest/gtest.h>

namespace velkor::http {
namespace {

using namespace std::chrono;

const system_clock::time_point kAt = sys_days{year{2025} / 3 / 1} + hours(9) + minutes(30) + milliseconds(123);

TEST(AccessLine, KeepsPathAndQueryNamesOnly) {
  struct Case {
    std::string target, expected;  // the part from path= on, before status=
  } cases[] = {
      {"/rest/v1/contacts", "path=/rest/v1/contacts"},
      {"/rest/v1/contacts?select=id,name&order=name.asc&email=eq.geheim%40x.de",
       "path=/rest/v1/contacts query_keys=select,order,email"},
      {"/t?", "path=/t query_keys="},
      {"/t?&&flag&x=", "path=/t query_keys=flag,x"},
      {"/t?a%2Cb=1", "path=/t query_keys=a%2Cb"},  // an encoded comma stays encoded
      // Bytes that could forge fields or lines are escaped.
      {"/a b\nstatus=200?k=v", "path=/a%20b%0Astatus%3D200 query_keys=k"},
      {"/t?x,y=1&\"=2", "path=/t query_keys=x%2Cy,%22"},
      {"", "path=-"},
  };
  for (const auto& c : cases) {
    // 1250 microseconds is 1.25 ms, which "%.1f" prints as 1.2. Id, method, status and size stay
    // fixed, so only the path and query part varies.
    AccessRecord record{kAt, "ab12-7", "GET", c.target, 200, 42, microseconds(1250)};
    std::string line = format_access_line(record);
    EXPECT_EQ(line, "ts=2025-03-01T09:30:00.123Z id=ab12-7 method=GET " + c.expected + " status=200 bytes=42 ms=1.2")
        << c.target;
  }
}

TEST(AccessLine, MarksAMissingMethod) {
  // An empty target holds no '?', so no query_keys field appears at all.
  AccessRecord record{kAt, "x-1", "", "", 400, 0, milliseconds(0)};
  EXPECT_EQ(format_access_line(record), "ts=2025-03-01T09:30:00.123Z id=x-1 method=- path=- status=400 bytes=0 ms=0.0");
}

TEST(ErrorLine, StaysOneLine) {
  EXPECT_EQ(format_error_line(kAt, "x-1", "handler threw: bad \"quote\"\nnext\\line"),
            "ts=2025-03-01T09:30:00.123Z level=error id=x-1 msg=\"handler threw: bad \\\"quote\\\"\\x0Anext\\\\line\"");
  // An empty id is written as '-'.
  EXPECT_EQ(format_error_line(kAt, "", "accept failed"),
            "ts=2025-03-01T09:30:00.123Z level=error id=- msg=\"accept failed\"");
}

}  // namespace
}  // namespace velkor::http
