#pragma once
// Helpers for tests that talk to the private X server the test runner started.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

#include "platform/linux/xcb_connection.h"

namespace vorlek::testing {

/// Runs a shell command; true when it exited with 0.
inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

/// A test's own client connection (the code under test opens its own).
inline XcbConnection test_connection() {
  auto c = XcbConnection::open();
  if (!c.ok()) {
    ADD_FAILURE() << c.error();
    std::abort();
  }
  return std::move(*c);
}

/// Waits for the server to have handled everything sent so far.
inline void sync(xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace vorlek::testing
