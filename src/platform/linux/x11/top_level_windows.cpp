/*
 * Finds the desktop's application windows by one of two routes. It first asks for the lists a
 * window manager publishes and uses them only while the manager's check window still names itself.
 * Otherwise it walks the root's children and searches below those lacking WM_STATE for the client
 * inside the frame. The searches send their requests in batches and read the replies afterwards,
 * so round trips grow with the depth searched and not with the number of windows.
 */
#include "platform/linux/x11/top_level_windows.h"

#include <optional>

#include "platform/linux/x11/xcb_property.h"

namespace vorlek {
namespace {

constexpr uint32_t kMaxListWords = 1 << 16;
// Frames nest the client a level or two deep; deeper searches only cost round trips.
constexpr int kMaxClientDepth = 4;

// The managed clients bottom to top, when a compliant window manager publishes them.
std::optional<std::vector<xcb_window_t>> ewmh_clients(xcb_connection_t* c, xcb_window_t root, const WindowAtoms& a) {
  const auto check_cookie = request_property(c, root, a.net_supporting_wm_check, 1);
  const auto stacking_cookie = request_property(c, root, a.net_client_list_stacking, kMaxListWords);
  const auto list_cookie = request_property(c, root, a.net_client_list, kMaxListWords);
  // All three replies are read before the first return, so none is left queued on the connection.
  const auto check = property_words(take_property(c, check_cookie));
  const auto stacking = take_property(c, stacking_cookie);
  const auto list = take_property(c, list_cookie);
  if (check.empty()) return std::nullopt;
  // A window manager that died leaves its properties behind; only a live check window counts.
  const auto self = property_words(take_property(c, request_property(c, check[0], a.net_supporting_wm_check, 1)));
  if (self.empty() || self[0] != check[0]) return std::nullopt;
  if (has_property(stacking)) return property_words(stacking);
  if (has_property(list)) return property_words(list);
  return std::nullopt;
}

// For each top-level without WM_STATE, the first descendant (breadth first) that has it.
void find_clients_below(xcb_connection_t* c, const WindowAtoms& a, std::vector<TopLevelWindow>& windows,
                        std::vector<size_t> pending) {
  std::vector<std::pair<size_t, xcb_window_t>> level;
  // Each entry carries its index into windows, so a hit at any depth updates the top-level it was
  // reached from.
  for (size_t i : pending) level.emplace_back(i, windows[i].outline);
  for (int depth = 0; depth < kMaxClientDepth && !level.empty(); ++depth) {
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const auto& [i, w] : level) trees.push_back(xcb_query_tree(c, w));
    std::vector<std::pair<size_t, xcb_window_t>> children;
    for (size_t k = 0; k < level.size(); ++k) {
      auto tree = take_reply(c, trees[k], xcb_query_tree_reply);
      if (!tree) continue;
      const xcb_window_t* kids = xcb_query_tree_children(tree.get());
      for (int j = 0; j < xcb_query_tree_children_length(tree.get()); ++j) children.emplace_back(level[k].first, kids[j]);
    }
    std::vector<xcb_get_property_cookie_t> states;
    for (const auto& [i, w] : children) states.push_back(request_property(c, w, a.wm_state, 2));
    std::vector<bool> found(windows.size(), false);
    for (size_t k = 0; k < children.size(); ++k) {
      // Read even when this top-level already has its client, so that every cookie sent above is
      // used up.
      const auto state = take_property(c, states[k]);
      const size_t i = children[k].first;
      // Children stand in the order of the level above, so the first hit wins and later ones do
      // not overwrite it.
      if (!found[i] && has_property(state)) {
        found[i] = true;
        windows[i].client = children[k].second;
      }
    }
    level.clear();
    // Only top-levels still without a client go one level deeper. With a frame holding a wrapper
    // that holds the client, depth 0 tests the wrapper and depth 1 finds the client.
    for (const auto& [i, w] : children) {
      if (!found[i]) level.emplace_back(i, w);
    }
  }
}

Result<std::vector<TopLevelWindow>> root_children(xcb_connection_t* c, xcb_window_t root, const WindowAtoms& a) {
  XcbError error;
  auto tree = take_reply(c, xcb_query_tree(c, root), xcb_query_tree_reply, &error);
  if (!tree) return err("QueryTree: " + (error ? describe_x_error(*error) : std::string("no answer")));
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());

  std::vector<xcb_get_window_attributes_cookie_t> attrs;
  std::vector<xcb_get_property_cookie_t> states;
  for (int i = 0; i < count; ++i) {
    attrs.push_back(xcb_get_window_attributes(c, kids[i]));
    states.push_back(request_property(c, kids[i], a.wm_state, 2));
  }
  std::vector<TopLevelWindow> windows;
  std::vector<size_t> without_state;
  for (int i = 0; i < count; ++i) {
    const auto attr = take_reply(c, attrs[i], xcb_get_window_attributes_reply);
    const auto state = take_property(c, states[i]);
    // A window destroyed since QueryTree has no attributes reply and is skipped. Both replies are
    // taken before this test, so skipping leaves nothing unread.
    if (!attr || attr->override_redirect || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
        attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
      continue;
    }
    // Before the push, size() is the index this window is about to get.
    if (!has_property(state)) without_state.push_back(windows.size());
    // Until a descendant with WM_STATE turns up, the top-level is its own client (no WM).
    windows.push_back(TopLevelWindow{kids[i], kids[i]});
  }
  if (!without_state.empty()) find_clients_below(c, a, windows, std::move(without_state));
  return windows;
}

}  // namespace

// A missing or stale window manager answer is no error here; it only selects the search of the
// root's children, which can fail.
Result<std::vector<TopLevelWindow>> find_top_level_windows(xcb_connection_t* c, xcb_window_t root,
                                                           const WindowAtoms& atoms) {
  if (auto clients = ewmh_clients(c, root, atoms)) {
    std::vector<TopLevelWindow> windows;
    windows.reserve(clients->size());
    for (xcb_window_t w : *clients) windows.push_back(TopLevelWindow{w, XCB_WINDOW_NONE});
    return windows;
  }
  return root_children(c, root, atoms);
}

}  // namespace vorlek
