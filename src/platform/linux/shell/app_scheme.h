#pragma once
// The "vorlek" URI scheme: the embedded pages, the bridge's POST path for large calls, and the
// captured pictures as binary for the overlay pages.
#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace vorlek::linux_platform {

inline constexpr const char* kScheme = "vorlek";
inline constexpr const char* kAppOrigin = "vorlek://app/";
inline constexpr const char* kAppOriginName = "vorlek://app";  // as a request's Origin header says it

struct SchemeRoutes {
  /// Window label of a web view ("" when unknown).
  std::function<std::string(WebKitWebView*)> label_of;
  /// A bridge call sent as a POST body; `reply` gets the envelope on any thread.
  std::function<void(const std::string& label, std::string body, std::function<void(const std::string&)> reply)>
      on_invoke;
  /// The call comes from the own page of the window that shows `view` (see WebWindow::trusts_call).
  std::function<bool(WebKitWebView* view, const std::string& body)> trusts_call;
  /// The scratch file holding an overlay's picture, if that overlay exists.
  std::function<std::optional<std::string>(const std::string& overlay_label)> capture_file;
};

void register_app_scheme(WebKitWebContext* context, SchemeRoutes* routes);

}  // namespace vorlek::linux_platform
