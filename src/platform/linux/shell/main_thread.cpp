#include "platform/linux/shell/main_thread.h"

#include <atomic>
#include <thread>

namespace vorlek::linux_platform {

namespace {
// The thread that runs main() runs GTK. Compared by identity: owning the main context is not
// enough, since nobody owns it before the loop starts and after it ends (start-up, tear-down).
const std::thread::id kMainThread = std::this_thread::get_id();
}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == kMainThread; }

namespace {
// The task is handed over through GLib's own locks; the flag makes that hand-over visible to
// tools that see only C++ synchronisation (ThreadSanitizer), at no cost otherwise.
struct PostedTask {
  std::function<void()> run;
  std::atomic<bool> published{false};
};
}  // namespace

bool post_to_main_loop(std::function<void()> task) {
  // Always queued, even from the main thread itself, so the caller finishes first.
  auto* heap = new PostedTask{std::move(task)};
  heap->published.store(true, std::memory_order_release);
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* posted = static_cast<PostedTask*>(data);
        if (posted->published.load(std::memory_order_acquire)) posted->run();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<PostedTask*>(data); });
  const bool attached = g_source_attach(source, g_main_context_default()) != 0;
  g_source_unref(source);
  return attached;
}

}  // namespace vorlek::linux_platform
