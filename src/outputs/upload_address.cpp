/*
 * Decides from the text of an address alone, without a name lookup, whether the token may be sent
 * to it. https passes at once and other schemes except http fail; for http the host is cut out and
 * must be loopback. An address that cannot be taken apart gives false.
 */
#include "outputs/upload_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

namespace vorlek {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_loopback_host(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    // The parsed 16 bytes are compared rather than the text, so "[0:0:0:0:0:0:0:1]" equals
    // "[::1]".
    in6_addr addr{};
    return ::inet_pton(AF_INET6, inner.c_str(), &addr) == 1 && std::memcmp(&addr, &in6addr_loopback, sizeof addr) == 0;
  }
  const std::string name = lower(host);
  if (name == "localhost" || name == "localhost.") return true;
  // inet_pton takes only the plain four-part dotted form, so "127.1" or "127.0.0.1.example" fail.
  in_addr addr{};
  return ::inet_pton(AF_INET, name.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace

bool upload_address_keeps_token_private(const std::string& base_url) {
  const auto scheme_end = base_url.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string scheme = lower(std::string_view(base_url).substr(0, scheme_end));
  if (scheme == "https") return true;
  if (scheme != "http") return false;

  std::string_view authority = std::string_view(base_url).substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // "http://127.0.0.1@server.example" goes to server.example: user information never counts.
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  // Brackets are handled first because an IPv6 host contains colons itself: "[::1]:8080" gives
  // "[::1]", while "localhost:8080" is cut at its first colon.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return is_loopback_host(host);
}

}  // namespace vorlek
