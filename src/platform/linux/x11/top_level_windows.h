#pragma once
// Which windows count as the desktop's top-level application windows, in stacking order.
#include <xcb/xcb.h>

#include <vector>

#include "platform/linux/x11/window_atoms.h"
#include "util/result.h"

namespace vorlek {

struct TopLevelWindow {
  xcb_window_t client = XCB_WINDOW_NONE;  // carries the title, class, pid and state
  // The window whose outline is the on-screen extent: a root child found by QueryTree (the
  // WM's frame, or the client itself without a WM). NONE for windows from the EWMH lists,
  // whose outline is the client's plus _NET_FRAME_EXTENTS.
  xcb_window_t outline = XCB_WINDOW_NONE;
};

/// Top-level windows bottom to top. With a compliant window manager (_NET_SUPPORTING_WM_CHECK
/// pointing to itself): _NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST (mapping order,
/// taken as stacking). Otherwise the root's mapped InputOutput children that are not
/// override-redirect, each with the descendant that carries WM_STATE as its client.
Result<std::vector<TopLevelWindow>> find_top_level_windows(xcb_connection_t* c, xcb_window_t root,
                                                           const WindowAtoms& atoms);

}  // namespace vorlek
