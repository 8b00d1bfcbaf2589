#pragma once
namespace vorlek {
/// The program: single instance, shared state, services, main window, set-up step, event loop.
/// Returns the exit status.
int run();
}  // namespace vorlek
