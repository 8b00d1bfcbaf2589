#pragma once
// One desktop-portal request: a method call that answers with a Request object, then the
// portal's Response signal on it. Waited for on a private main context, so neither the main
// loop's other sources nor its handlers run meanwhile.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "util/result.h"

namespace vorlek::wayland {

struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct PortalCall {
  std::string bus_name;   // "org.freedesktop.portal.Desktop"
  std::string interface;  // "org.freedesktop.portal.GlobalShortcuts"
  std::string method;
  /// The call's parameters (a floating GVariant tuple) built around the request's handle token.
  std::function<GVariant*(const std::string& handle_token)> parameters;
  std::chrono::milliseconds limit{30000};
};

struct PortalResponse {
  uint32_t code = 2;  // 0 success, 1 cancelled by the user, 2 ended another way
  VariantPtr results;  // a{sv}
};

/// A token unique within this process, usable as handle_token or session_handle_token.
std::string portal_token();

/// Makes the call and waits for the response. Fails with a text when the call itself fails
/// (the portal or the interface is missing, bad arguments) or no response comes in time.
Result<PortalResponse> run_portal_request(GDBusConnection* bus, const PortalCall& call);

}  // namespace vorlek::wayland
