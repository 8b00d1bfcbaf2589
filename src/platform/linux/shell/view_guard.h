#pragma once
// Keeps a web view on the program's own pages: navigations and new windows go nowhere else, a
// link the user clicks that points outside opens in the system browser, and nothing dropped
// onto the view navigates it. A dropped picture file is handed on instead.
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vorlek::linux_platform {

/// True for the program's own pages ("vorlek://app/…") and the blank page the shell parks on.
bool is_own_page(const char* uri);

/// Installs the navigation policy on `view`; with `on_picture_dropped`, a picture file dropped
/// onto `window` is reported by its path (anything else dropped is ignored).
void guard_web_view(GtkWindow* window, WebKitWebView* view,
                    std::function<void(const std::string& path)> on_picture_dropped);

/// The path of the first picture file (PNG, JPEG, WebP, BMP, GIF) among dropped URIs, if any.
std::string first_picture_file(char** uris);

}  // namespace vorlek::linux_platform
