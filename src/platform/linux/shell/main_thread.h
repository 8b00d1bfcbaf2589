#pragma once
// Running work on the GTK (main) thread from any thread.
#include <functional>
#include <future>
#include <type_traits>

#include <glib.h>

namespace vorlek::linux_platform {

bool on_main_thread();
/// Queues `task` on the main loop; false when it could not be queued.
bool post_to_main_loop(std::function<void()> task);

/// Runs `fn` on the main thread and waits for its value (directly when already there).
template <typename F>
auto run_on_main(F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  std::packaged_task<R()> task(std::forward<F>(fn));
  auto future = task.get_future();
  post_to_main_loop([&task] { task(); });
  return future.get();
}

}  // namespace vorlek::linux_platform
