#pragma once
namespace vorlek {
/// The program: single instance, shared state, services, main window, set-up step, event loop.
/// `argv` is the command line; returns the exit status.
int run(int argc, char** argv);
}  // namespace vorlek
