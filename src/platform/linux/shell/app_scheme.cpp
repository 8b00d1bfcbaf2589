/*
 * Answers the requests that WebKit makes for the program's own URI scheme. The handler picks a
 * route by path: a bridge call by POST, a capture picture from a scratch file, or an interface
 * file from the embedded resources. Bridge calls and captures finish later, so they hold a
 * reference to the request and post the answer to the main loop, which drops that reference. All
 * routes end in finish_bytes, where the response headers are set.
 */
#include "platform/linux/shell/app_scheme.h"

#include <gio/gio.h>

#include <cstring>
#include <thread>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/shell/main_thread.h"
#include "util/files.h"

extern "C" void vorlek_ui_register_resource(void);

namespace vorlek::linux_platform {

namespace {

constexpr const char* kResourceRoot = "/app/vorlek/ui/";
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; worker-src 'self' blob:; frame-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'";

// Matches the suffix with case, so ".PNG" falls through to the generic binary type.
const char* content_type_for(const std::string& path) {
  auto ends = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

void finish_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const char* type, int status = 200,
                  const char* reason = "OK") {
  // adopt takes over the reference that the constructor returned. The stream holds its own
  // reference to the bytes, so callers may drop theirs as soon as this function returns.
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  auto response = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Keeps WebKit from reusing an earlier answer for the same address.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // Pages run only the program's own scripts, talk only to the program and embed nothing from
  // outside; pictures may also be data: and blob: URLs (captures, exports).
  if (std::strncmp(type, "text/html", 9) == 0)
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, const std::string& text, const char* type, int status = 200,
                 const char* reason = "OK") {
  // Copies the text, so the caller's string need not outlive the call.
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  finish_bytes(request, bytes, type, status, reason);
  g_bytes_unref(bytes);
}

// WebKit names the sending page in Referer (and, for a request from another origin, in Origin).
bool sent_by_own_page(SoupMessageHeaders* headers) {
  if (!headers) return false;
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  // A missing Origin is accepted but a different one is refused; Referer, in contrast, must be
  // present and begin with the program's origin.
  if (origin && std::strcmp(origin, kAppOriginName) != 0) return false;
  const char* referer = soup_message_headers_get_one(headers, "Referer");
  return referer && std::strncmp(referer, kAppOrigin, std::strlen(kAppOrigin)) == 0;
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buf[1 << 16];
  for (;;) {
    const gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buf, static_cast<size_t>(n));
  }
  // WebKit hands over a reference to the body stream, so it is dropped here.
  g_object_unref(stream);
  return body;
}

void serve_capture(WebKitURISchemeRequest* request, SchemeRoutes* routes, const std::string& name) {
  // "__capture/overlay-0.png" → the scratch file of overlay-0, read off the UI thread.
  std::string label = name.substr(0, name.rfind(".png"));
  auto file = routes->capture_file ? routes->capture_file(label) : std::nullopt;
  if (!file) {
    finish_text(request, "Not found", "text/plain", 404, "Not Found");
    return;
  }
  // The request must survive until the posted function has answered it; the matching unref is at
  // the end of that function, on both outcomes.
  g_object_ref(request);
  std::thread([request, path = *file] {
    auto bytes = read_file_bytes(path);
    // WebKit objects belong to the main thread, so the worker only reads the file and leaves the
    // answer to the main loop. The lambda is mutable so that the bytes can be moved out.
    post_to_main_loop([request, bytes = std::move(bytes)]() mutable {
      if (bytes) {
        // The vector moves to the heap and GBytes frees it with the last reference, so a large
        // picture is not copied again.
        auto* heap = new std::vector<uint8_t>(std::move(bytes.value()));
        GBytes* gb = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                                [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, heap);
        finish_bytes(request, gb, "image/png");
        g_bytes_unref(gb);
      } else {
        finish_text(request, bytes.error(), "text/plain", 404, "Not Found");
      }
      g_object_unref(request);
    });
  }).detach();
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
  auto* routes = static_cast<SchemeRoutes*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  // The bare root, with or without slashes, serves the start page.
  if (path.empty()) path = "index.html";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string label = routes->label_of ? routes->label_of(webkit_uri_scheme_request_get_web_view(request)) : "";

  if (path == "__bridge/invoke" && method && std::strcmp(method, "POST") == 0) {
    // Read before the checks, because trusts_call needs the body as well as the view.
    std::string body = read_body(request);
    // Only the program's own page in this view may call: a page from elsewhere could send the
    // request (without reading the answer), so the origin and the page's call key are checked.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // The headers are tested first, and an unset trusts_call refuses every call.
    if (!sent_by_own_page(headers) || !routes->trusts_call ||
        !routes->trusts_call(webkit_uri_scheme_request_get_web_view(request), body)) {
      finish_text(request, R"({"ok":false,"error":"bridge: bu sahifaga ruxsat yo'q"})", "application/json", 403,
                  "Forbidden");
      return;
    }
    // Balanced by the unref in the posted answer, so on_invoke must call back exactly once: no
    // call would leak the request, and a second would release it too often.
    g_object_ref(request);
    routes->on_invoke(label, std::move(body), [request](const std::string& envelope) {
      // The callback may come from another thread; the envelope is copied because its reference
      // may be gone by the time the main loop runs.
      post_to_main_loop([request, envelope] {
        finish_text(request, envelope, "application/json");
        g_object_unref(request);
      });
    });
    return;
  }
  if (path.rfind("__capture/", 0) == 0) {
    // 10 is the length of "__capture/".
    serve_capture(request, routes, path.substr(10));
    return;
  }
  if (path.find("..") != std::string::npos) {
    finish_text(request, "Not found: /" + path, "text/plain", 404, "Not Found");
    return;
  }
  GBytes* bytes = g_resources_lookup_data((kResourceRoot + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) {
    finish_text(request, "Not found: /" + path, "text/plain", 404, "Not Found");
    return;
  }
  finish_bytes(request, bytes, content_type_for(path));
  // Drops the reference that the lookup returned; the response stream still holds its own.
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, SchemeRoutes* routes) {
  // A function-local static, so the resources are registered once per process even when several
  // contexts are set up.
  static const bool registered = (vorlek_ui_register_resource(), true);
  (void)registered;
  // The routes are passed as a plain pointer without a destroy callback, so the caller must keep
  // them alive as long as the context can send requests.
  webkit_web_context_register_uri_scheme(context, kScheme, handle, routes, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Has WebKit treat the scheme as a secure origin; the next call allows cross-origin requests to
  // it under CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace vorlek::linux_platform
