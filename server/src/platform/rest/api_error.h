// One way from an Error to an HTTP answer: the status that clients of the REST layer
// expect for each code, and the JSON {code, message, details, hint}.
#pragma once

#include "common/result.h"
#include "platform/http/http_message.h"

namespace velkor::rest {

int status_for_code(std::string_view code, bool signed_in);
http::HttpResponse error_response(const Error& error, bool signed_in = true);

}  // namespace velkor::rest
