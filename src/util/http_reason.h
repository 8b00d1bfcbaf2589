#pragma once
// Standard reason phrases of HTTP status codes (RFC 9110 and the common extensions).
#include <string>
#include <string_view>

namespace vorlek {

/// The phrase for `status` ("Not Found" for 404), or empty for a code without one.
std::string_view http_reason_phrase(long status);
/// "404 Not Found"; a code without a standard phrase is given as the number alone.
std::string http_status_text(long status);

}  // namespace vorlek
