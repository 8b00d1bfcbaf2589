/*
 * Wraps libsecret's asynchronous calls so that they look synchronous with a time limit. Each
 * public method goes through with_reconnect to its _once counterpart, which starts the call with a
 * CallState on its stack and turns a PrivateLoop until the callback has stored the outcome and
 * called finish(). The outcome then becomes a result or an error text. That text also steers
 * control: with_reconnect reads it to tell a time-out from other failures.
 */
#include "platform/linux/freedesktop/secret_store.h"

#include <libsecret/secret.h>

#include "core/product.h"
#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::linux_platform {

namespace {

// The schema is static because libsecret gets a pointer to it. Items are matched by the single
// "app" attribute; the null name ends the list.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "uz.vorlek.Vorlek.UploadToken",
      SECRET_SCHEMA_NONE,
      {{"app", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

/// Runs one asynchronous libsecret call on a private context until it finishes or times out.
class PrivateLoop {
 public:
  PrivateLoop() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    // This must happen before the libsecret call starts: an asynchronous call delivers its
    // callback to the context that is the thread's default at that moment.
    g_main_context_push_thread_default(context_);
  }
  ~PrivateLoop() {
    // Let a cancelled call deliver its callback before the context goes away.
    while (!done_ && g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    g_object_unref(cancellable_);
  }
  GCancellable* cancellable() const { return cancellable_; }
  void finish() { done_ = true; }

  /// False when the time limit ended the call.
  bool run(std::chrono::milliseconds limit) {
    // When the limit passes, the timer only cancels the call; the loop goes on until the cancelled
    // call delivers its callback. The callback writes to a CallState on the caller's stack, so
    // returning earlier would leave it a dangling pointer.
    GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
    g_source_set_callback(
        timer,
        [](gpointer self) -> gboolean {
          auto* loop = static_cast<PrivateLoop*>(self);
          loop->timed_out_ = true;
          g_cancellable_cancel(loop->cancellable_);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    // Attached to the private context, since that is the only one run() turns.
    g_source_attach(timer, context_);
    while (!done_) g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    // The timer decides: a call that completes after it has fired is still reported as timed out.
    return !timed_out_;
  }

 private:
  GMainContext* context_;
  GCancellable* cancellable_;
  bool done_ = false;
  bool timed_out_ = false;
};

// The time-out is tested first because a cancelled call normally brings a GError of its own, whose
// message would hide the cause. with_reconnect searches for "did not answer in time", so the two
// must change together.
std::string error_text(GError* e, bool timed_out) {
  if (timed_out) return "Secret Service did not answer in time (is the keyring locked?)";
  return e ? e->message : "Secret Service error";
}

bool service_absent(const GError* e) {
  return e && (g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
               g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
               g_error_matches(e, G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
}

// Shared between a _once method and its callback. The method frees error and password after the
// loop has ended.
struct CallState {
  PrivateLoop* loop;
  GError* error = nullptr;
  gchar* password = nullptr;
  gboolean ok = FALSE;
};

}  // namespace

namespace {
// GLib counts in microseconds. A monotonic clock keeps the lookup pause unaffected by changes of
// the system time.
int64_t monotonic_ms() { return g_get_monotonic_time() / 1000; }
}  // namespace

Result<std::optional<std::string>> SecretServiceStore::lookup_once() {
  // Gives the same text as a real time-out, so with_reconnect does not retry during the pause
  // either.
  if (monotonic_ms() < lookups_blocked_until_ms_.load()) return err(error_text(nullptr, true));
  PrivateLoop loop;
  CallState st{&loop};
  secret_password_lookup(
      token_schema(), loop.cancellable(),
      [](GObject*, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<CallState*>(data);
        s->password = secret_password_lookup_finish(res, &s->error);
        s->loop->finish();
      },
      &st, "app", kAppId, nullptr);
  const bool in_time = loop.run(timeout_);
  GErrorPtr error(st.error);
  std::unique_ptr<gchar, void (*)(gchar*)> password(st.password, secret_password_free);
  // A time-out at 100000 ms blocks lookups until 130000 ms. Only lookups set or obey this pause;
  // storing and clearing still try the service.
  if (!in_time) lookups_blocked_until_ms_ = monotonic_ms() + 30000;
  if (!in_time || error) return err(error_text(error.get(), !in_time));
  // No password and no error means that nothing is stored, which is a success with an empty
  // optional.
  if (!password) return std::optional<std::string>{};
  return std::optional<std::string>{std::string(password.get())};
}

Status SecretServiceStore::store_once(const std::string& secret) {
  PrivateLoop loop;
  CallState st{&loop};
  secret_password_store(
      token_schema(), SECRET_COLLECTION_DEFAULT, "Vorlek upload token", secret.c_str(), loop.cancellable(),
      [](GObject*, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<CallState*>(data);
        s->ok = secret_password_store_finish(res, &s->error);
        s->loop->finish();
      },
      &st, "app", kAppId, nullptr);
  const bool in_time = loop.run(timeout_);
  GErrorPtr error(st.error);
  // A store that reports failure without a GError still fails here, with the general text.
  if (!in_time || error || !st.ok) return err(error_text(error.get(), !in_time));
  return {};
}

Status SecretServiceStore::clear_once() {
  PrivateLoop loop;
  CallState st{&loop};
  secret_password_clear(
      token_schema(), loop.cancellable(),
      [](GObject*, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<CallState*>(data);
        s->ok = secret_password_clear_finish(res, &s->error);
        s->loop->finish();
      },
      &st, "app", kAppId, nullptr);
  const bool in_time = loop.run(timeout_);
  GErrorPtr error(st.error);
  // Without any Secret Service there is no stored token to remove.
  if (in_time && service_absent(error.get())) return {};
  // st.ok is left out on purpose of the result: libsecret gives FALSE without an error when
  // nothing matched, and clearing an absent token counts as success.
  if (!in_time || error) return err(error_text(error.get(), !in_time));
  return {};
}

// libsecret keeps one connection to the service per process; when the keyring daemon restarts,
// that connection's session is gone and every call fails until it is dropped. One retry on a
// fresh connection covers it (a time-out is not retried: the keyring is waiting on a prompt).
namespace {
template <typename Call>
auto with_reconnect(Call call) {
  // The callable may run twice, so it must not use up what it captures. Each run has its own
  // PrivateLoop and CallState, and a second failure is returned as it is.
  auto result = call();
  if (!result.ok() && result.error().find("did not answer in time") == std::string::npos) {
    secret_service_disconnect();
    result = call();
  }
  return result;
}
}  // namespace

Result<std::optional<std::string>> SecretServiceStore::lookup() {
  return with_reconnect([this] { return lookup_once(); });
}
Status SecretServiceStore::store(const std::string& secret) {
  return with_reconnect([&] { return store_once(secret); });
}
Status SecretServiceStore::clear() {
  return with_reconnect([this] { return clear_once(); });
}

}  // namespace vorlek::linux_platform
