#pragma once

#include "tw/http/message.h"

#include <string>

namespace tw::http {

// The response body as UTF-8 text, read in the charset its Content-Type names:
//   - a JSON type (application/json, text/json or any "+json" subtype) without a charset: UTF-8;
//   - a charset parameter naming UTF-8, ISO-8859-1 or US-ASCII (any IANA-registered alias, also
//     "ascii"; compared ignoring case, quoted or not): that charset;
//   - anything else, a missing Content-Type or an unknown charset included: ISO-8859-1.
// Throws tw::FormatError for a Content-Type that is not a valid media type (RFC 9110), more than one
// Content-Type field, or bytes that are not valid in the chosen charset (malformed UTF-8, a byte over
// 0x7F in US-ASCII). UTF-8 is returned unchanged, byte order mark included.
std::string decodeBodyText(const Response& response);

} // namespace tw::http
