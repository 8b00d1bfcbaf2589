#pragma once
// Which server may receive the upload token: it travels in a header, so only over TLS, or to a
// server on this very machine (a local test or tunnel end), which nobody on the network can read.
#include <string>

namespace vorlek {

inline constexpr const char* kUploadNeedsHttps =
    "Server URL https:// bilan boshlanishi kerak: token shifrlanmagan http orqali yuborilmaydi (Sozlamalar → "
    "Cloud-link)";

/// True for an "https://" address (scheme in any letter case), and for an "http://" one whose host
/// is a loopback address: 127.0.0.0/8 in dotted form, [::1] (any spelling) or "localhost". An
/// address with user information before the host is never taken as loopback.
bool upload_address_keeps_token_private(const std::string& base_url);

}  // namespace vorlek
