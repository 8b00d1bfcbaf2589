/*
 * Runs a portal method call and blocks until its Response signal arrives or time runs out. The
 * signal is subscribed under a private main context at a path predicted from the bus name and a
 * fresh token, then the call is made, and the context is iterated until the callback fills the
 * shared answer or the timer sets its flag. Callers get the response code and results, or an error
 * text.
 */
#include "platform/linux/wayland/portal_request.h"

#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::wayland {

using linux_platform::GErrorPtr;

namespace {

constexpr const char* kDesktopPath = "/org/freedesktop/portal/desktop";

struct Answer {
  bool arrived = false;
  PortalResponse response;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  // The first well-formed response wins; later ones must not replace results already stored.
  if (answer->arrived || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  // The "@" format hands over a new reference to the results, which the smart pointer then owns.
  g_variant_get(parameters, "(u@a{sv})", &answer->response.code, &results);
  answer->response.results.reset(results);
  answer->arrived = true;
}

// The Response signal of one request object, from the portal only.
class ResponseWatch {
 public:
  ResponseWatch(GDBusConnection* bus, const std::string& bus_name, const std::string& path, Answer& answer)
      : bus_(bus) {
    // Delivery goes to the context that is thread-default at this moment, so a PrivateContext must
    // already be pushed. The answer is held by address and has to outlive the watch.
    id_ = g_dbus_connection_signal_subscribe(bus, bus_name.c_str(), "org.freedesktop.portal.Request", "Response",
                                             path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer,
                                             nullptr);
  }
  ~ResponseWatch() { g_dbus_connection_signal_unsubscribe(bus_, id_); }
  ResponseWatch(const ResponseWatch&) = delete;
  ResponseWatch& operator=(const ResponseWatch&) = delete;

 private:
  GDBusConnection* bus_;
  guint id_ = 0;
};

// Makes a new context the thread's default for its lifetime. Push and pop must nest, so it belongs
// on the stack of one function.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

// Sets a flag once after the limit. As a source on the context it also wakes a blocking iteration,
// which lets the wait loop end when no signal comes. The callback holds the flag's address, so the
// object cannot be copied.
class Timer {
 public:
  Timer(GMainContext* context, std::chrono::milliseconds limit) : source_(g_timeout_source_new(static_cast<guint>(limit.count()))) {
    g_source_set_callback(
        source_, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
        &expired_, nullptr);
    g_source_attach(source_, context);
  }
  ~Timer() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  bool expired() const { return expired_; }

 private:
  GSource* source_;
  bool expired_ = false;
};

// The path the portal gives the request: from our unique name and the token.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // Drops the leading colon and turns dots into underscores: ":1.42" with token "vorlek900_k3"
  // gives ".../request/1_42/vorlek900_k3".
  const gchar* unique = g_dbus_connection_get_unique_name(bus);
  std::string sender = unique ? unique : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
}

}  // namespace

std::string portal_token() {
  // Atomic, so threads asking at the same time still get different numbers.
  static std::atomic<uint32_t> counter{0};
  return fmt::format("vorlek{}_k{}", static_cast<long>(::getpid()), counter.fetch_add(1));
}

Result<PortalResponse> run_portal_request(GDBusConnection* bus, const PortalCall& call) {
  // Declared first so that it is destroyed last: the watch and timer go before the context, and
  // the watch before the answer it writes to.
  PrivateContext context;
  const std::string token = portal_token();
  Answer answer;
  // Subscribed before the call, so an answer sent at once is not missed.
  auto watch = std::make_unique<ResponseWatch>(bus, call.bus_name, request_path(bus, token), answer);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, call.bus_name.c_str(), kDesktopPath, call.interface.c_str(),
                                                call.method.c_str(), call.parameters(token), G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, static_cast<int>(call.limit.count()), nullptr,
                                                &raw);
  GErrorPtr error(raw);
  if (!reply) return err(fmt::format("{}.{}: {}", call.interface, call.method, error ? error->message : "?"));
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  if (handle && request_path(bus, token) != handle && !answer.arrived) {
    // An older portal names the request itself.
    watch = std::make_unique<ResponseWatch>(bus, call.bus_name, handle, answer);
  }
  // The handle points into the reply, so it is copied before the reply is released.
  const std::string handle_text = handle ? handle : "";
  g_variant_unref(reply);

  // The waiting time starts here, after the method call has returned under its own timeout of the
  // same length.
  Timer timer(context.get(), call.limit);
  while (!answer.arrived && !timer.expired()) g_main_context_iteration(context.get(), TRUE);
  if (!answer.arrived) {
    // Tells the portal to drop the request. Nobody waits for the outcome, so the error below
    // returns at once.
    g_dbus_connection_call(bus, call.bus_name.c_str(), handle_text.c_str(), "org.freedesktop.portal.Request", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    return err(fmt::format("{}.{}: {} ms ichida javob kelmadi", call.interface, call.method, call.limit.count()));
  }
  return std::move(answer.response);
}

}  // namespace vorlek::wayland
