/*
 * Parses an accelerator and rebuilds it as a portal trigger, modifiers first and key name last.
 */
#include "platform/linux/wayland/xdg_shortcut_text.h"

#include <gdk/gdk.h>

#include <fmt/format.h>

#include "hotkeys/accelerator.h"

namespace vorlek::wayland {

Result<std::string> xdg_shortcut_trigger(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return err(parsed.error());
  // GDK's key names are the X keysym names, which XKB shares.
  const gchar* key = gdk_keyval_name(parsed->keysym);
  if (!key) return err(fmt::format("unknown key in '{}'", accelerator));
  std::string trigger;
  // This order fixes the output whatever order the accelerator was typed in: Alt and Control with
  // the key t give CTRL+ALT+t.
  const std::pair<uint16_t, const char*> modifiers[] = {
      {kModControl, "CTRL"}, {kModAlt, "ALT"}, {kModShift, "SHIFT"}, {kModSuper, "LOGO"}};
  for (const auto& [bit, name] : modifiers) {
    if (parsed->modifiers & bit) trigger += fmt::format("{}+", name);
  }
  return trigger + key;
}

}  // namespace vorlek::wayland
