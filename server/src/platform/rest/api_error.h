// One way from an Error to an HTTP answer: the status that clients of the REST layer
// expect for each code, and the JSON {code, message, details, hint}.
#pragma once

#include "common/result.h"
#include "platform/http/http_message.h"

namespace velkor::rest {

int status_for_code(std::string_view code, bool signed_in);
http::HttpResponse error_response(const Error& error, bool signed_in = true);

// A request refused before any handler saw it (too large, too deep), in the error shape
// the client library reads on that route: `{error}` for server functions, `{msg}` for
// sign-in, `{statusCode, error, message}` for storage, `{code, message}` elsewhere, so
// the German message reaches the person.
http::HttpResponse refusal(std::string_view path, int status, std::string_view code, std::string_view message);

}  // namespace velkor::rest
