/*
 * Restores and focuses the "main" window when it exists, ignoring failed shell calls.
 */
#include "core/show_main.h"

namespace vorlek {
void show_main_window(App& app) {
  if (!app.shell || !app.shell->exists("main")) return;
  (void)app.shell->unminimize("main");
  (void)app.shell->show("main");
  (void)app.shell->focus("main");
}
}  // namespace vorlek
