/*
 * Two barriers keep a web view on the program's own pages. A policy handler decides each
 * navigation and new-window request, and the view gives up its own drop handling so that dropped
 * content cannot replace the page. If the caller wants pictures, the window around the view
 * becomes the drop target instead and reports the first suitable file.
 */
#include "platform/linux/shell/view_guard.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/linux/shell/app_scheme.h"
#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::linux_platform {

namespace {

bool starts_with(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_web_link(const char* uri) {
  return starts_with(uri, "https://") || starts_with(uri, "http://") || starts_with(uri, "mailto:");
}

// Returning FALSE leaves responses to WebKit's default handling. The other two types, navigation
// and new window, both carry a navigation decision, so the cast below holds for them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only a navigation in the view itself is let through; a new-window request ends in the ignore
  // below even for an own page.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Outside pages never load here; a link the user clicked is what they wanted to read, in their browser.
  if (webkit_navigation_action_is_user_gesture(action) &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && is_web_link(uri))
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Compares GdkPixbuf's format names, not file extensions: a ".jpg" file arrives here as "jpeg".
bool is_picture_format(const char* name) {
  for (const char* known : {"png", "jpeg", "webp", "bmp", "gif"})
    if (std::strcmp(name, known) == 0) return true;
  return false;
}

struct DropTarget {
  std::function<void(const std::string& path)> on_picture_dropped;
};

}  // namespace

// The origin is matched as a prefix, the blank page as a whole; a null URI is not an own page.
bool is_own_page(const char* uri) {
  return starts_with(uri, kAppOrigin) || (uri && std::strcmp(uri, "about:blank") == 0);
}

// Skips entries that are not local files or not known pictures, and returns an empty string when
// none is left; a null list counts as empty. The format comes from the file's content, so a
// misnamed picture still counts.
std::string first_picture_file(char** uris) {
  for (char** u = uris; u && *u; ++u) {
    GCharPtr path(g_filename_from_uri(*u, nullptr, nullptr));
    if (!path) continue;
    // Only regular files: reading a pipe or a device here would hang every window.
    struct stat st{};
    if (::stat(path.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.get(), nullptr, nullptr);
    if (!format) continue;
    GCharPtr name(gdk_pixbuf_format_get_name(format));
    if (name && is_picture_format(name.get())) return path.get();
  }
  return {};
}

void guard_web_view(GtkWindow* window, WebKitWebView* view,
                    std::function<void(const std::string& path)> on_picture_dropped) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // The view's own drop handling loads what is dropped onto it (a link, a file) as its page.
  gtk_drag_dest_unset(GTK_WIDGET(view));
  // Without a callback the window accepts no drops either, and the policy above still applies.
  if (!on_picture_dropped) return;
  static const GtkTargetEntry kUriList{const_cast<char*>("text/uri-list"), 0, 0};
  // With the default behaviours GTK requests the data and finishes the drag itself, so the handler
  // only reads it.
  gtk_drag_dest_set(GTK_WIDGET(window), GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
  // Owned by the signal connection, whose destroy notify deletes it when the handler goes away.
  auto* target = new DropTarget{std::move(on_picture_dropped)};
  g_signal_connect_data(
      window, "drag-data-received",
      G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer self) {
        char** uris = gtk_selection_data_get_uris(data);
        const std::string path = first_picture_file(uris);
        g_strfreev(uris);
        if (!path.empty()) static_cast<DropTarget*>(self)->on_picture_dropped(path);
      }),
      target, [](gpointer self, GClosure*) { delete static_cast<DropTarget*>(self); }, GConnectFlags(0));
}

}  // namespace vorlek::linux_platform
