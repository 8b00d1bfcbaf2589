/*
 * Looks up the atoms for the window list in one batch and copies them by position into named
 * fields.
 */
#include "platform/linux/x11/window_atoms.h"

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

WindowAtoms WindowAtoms::intern(xcb_connection_t* c) {
  // The order of these names fixes the indices below: "_NET_WM_PID" stands fourth and is read as
  // a[3]. A name inserted in the middle shifts every index after it.
  const auto a = intern_atoms(c, {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST",
                                  "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_NAME",
                                  "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
                                  "_NET_WM_WINDOW_TYPE_DOCK", "UTF8_STRING", "WM_STATE"});
  WindowAtoms w;
  w.net_supporting_wm_check = a[0];
  w.net_client_list_stacking = a[1];
  w.net_client_list = a[2];
  w.net_wm_pid = a[3];
  w.net_wm_state = a[4];
  w.net_wm_state_hidden = a[5];
  w.net_wm_name = a[6];
  w.net_frame_extents = a[7];
  w.net_wm_window_type = a[8];
  w.net_wm_window_type_desktop = a[9];
  w.net_wm_window_type_dock = a[10];
  w.utf8_string = a[11];
  w.wm_state = a[12];
  return w;
}

}  // namespace vorlek
