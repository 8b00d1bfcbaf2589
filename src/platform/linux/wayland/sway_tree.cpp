#include "platform/linux/wayland/sway_tree.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vorlek::wayland {

namespace {

using nlohmann::json;

// Nearer the front: fullscreen views over floating ones over tiled ones.
enum Layer { kTiled = 0, kFloating = 1, kFullscreen = 2 };

struct Found {
  ListedWindow window;
  int layer;
};

std::string text_field(const json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The node's children (tiled, then floating), most recently focused first: sway lists child ids
// in focus order under "focus"; any child not named there keeps its place after them.
std::vector<const json*> children_in_focus_order(const json& node) {
  std::vector<const json*> children;
  for (const char* key : {"nodes", "floating_nodes"}) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_array()) continue;
    for (const auto& child : *it) {
      if (child.is_object()) children.push_back(&child);
    }
  }
  auto focus = node.find("focus");
  if (focus == node.end() || !focus->is_array()) return children;
  const auto rank = [&](const json* child) {
    auto id = child->find("id");
    if (id != child->end() && id->is_number_integer()) {
      for (size_t i = 0; i < focus->size(); ++i) {
        if ((*focus)[i] == *id) return i;
      }
    }
    return focus->size();
  };
  std::stable_sort(children.begin(), children.end(),
                   [&](const json* a, const json* b) { return rank(a) < rank(b); });
  return children;
}

void collect(const json& node, int layer, std::vector<Found>& out) {
  const std::string type = text_field(node, "type");
  // The scratchpad lives on the hidden "__i3" output; its windows are never on screen.
  if (type == "output" && text_field(node, "name") == "__i3") return;
  if (type == "floating_con") layer = std::max(layer, static_cast<int>(kFloating));
  // Only containers are fullscreen; sway reports workspaces as fullscreen_mode 1 as well.
  const bool container = type == "con" || type == "floating_con";
  if (auto mode = node.find("fullscreen_mode");
      container && mode != node.end() && mode->is_number_integer() && *mode != 0) {
    layer = kFullscreen;
  }
  // A view (an application window) carries the client's pid; containers do not.
  if (node.contains("pid")) {
    auto visible = node.find("visible");
    if (visible == node.end() || !visible->is_boolean() || !visible->get<bool>()) return;
    ListedWindow w;
    if (node["pid"].is_number_integer()) w.pid = node["pid"].get<int64_t>();
    w.minimized = false;
    if (auto rect = node.find("rect"); rect != node.end() && rect->is_object()) {
      if (rect->value("x", json()).is_number_integer()) w.x = (*rect)["x"].get<int32_t>();
      if (rect->value("y", json()).is_number_integer()) w.y = (*rect)["y"].get<int32_t>();
      if (rect->value("width", json()).is_number_unsigned()) w.width = (*rect)["width"].get<uint32_t>();
      if (rect->value("height", json()).is_number_unsigned()) w.height = (*rect)["height"].get<uint32_t>();
    }
    if (auto name = node.find("name"); name != node.end() && name->is_string()) w.title = name->get<std::string>();
    std::string app = text_field(node, "app_id");
    if (app.empty()) {
      // An X11 client under Xwayland names itself by its class.
      if (auto props = node.find("window_properties"); props != node.end() && props->is_object())
        app = text_field(*props, "class");
    }
    if (!app.empty()) w.app = app;
    out.push_back({std::move(w), layer});
    return;
  }
  for (const json* child : children_in_focus_order(node)) collect(*child, layer, out);
}

}  // namespace

Result<std::vector<ListedWindow>> windows_in_sway_tree(std::string_view tree_json) {
  json tree = json::parse(tree_json.begin(), tree_json.end(), nullptr, /*allow_exceptions=*/false);
  if (!tree.is_object()) return err("sway daraxti o'qilmadi: JSON obyekt emas");
  std::vector<Found> found;
  collect(tree, kTiled, found);
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.layer > b.layer; });
  std::vector<ListedWindow> windows;
  windows.reserve(found.size());
  const auto count = static_cast<int32_t>(found.size());
  for (int32_t i = 0; i < count; ++i) {
    found[i].window.z = count - i;
    windows.push_back(std::move(found[i].window));
  }
  return windows;
}

}  // namespace vorlek::wayland
