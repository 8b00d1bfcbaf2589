// Editor benchmark in WebKitGTK, the engine the program uses: the same scenario as the Chromium
// runner (bench/editor-render.mjs; both inject bench/editor-scenario.js at document start), in a
// window made by the program's own shell (its web context, window and view settings, the pages
// embedded in the binary), sized like a maximised editor on a 1920 × 1080 screen.
// - Render PNG of a 3840 × 2160 picture carrying 30 annotations: "Nusxa" click → copy_png call.
// - Frame intervals while a pen stroke is drawn over the 4K picture.
// Input is real X input: xdotool moves, presses and types against the window.
//
// Usage: editor_webkit_bench path/to/editor-scenario.js   (under a 1920 × 1080 display with no
// other window, as bench/run-all.sh runs it). Prints figures only; asserts nothing.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/main_thread.h"

// Last: Xlib's macros (Status, None, ...) would break the headers above.
#include <gdk/gdkx.h>

using namespace vorlek;
using namespace vorlek::linux_platform;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRenderRuns = 5;
constexpr double kDragStepPause = 0.02;  // xdotool drags need spaced moves to register
constexpr double kStrokeMovePause = 0.008;  // a 125 Hz mouse

struct Bench {
  GtkApplication* application = nullptr;
  std::unique_ptr<GtkShell> shell;
  std::string scenario;
  Json figures = Json::object();  // name → values in ms, printed last for the runner to keep
  std::thread driver;
  int status = 1;
};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

/// Runs `body` as an async function in the editor page and returns its value as JSON text
/// (bodies return JSON.stringify(...)); nullopt on a script error or after the timeout.
std::optional<std::string> page_call(Bench& b, const std::string& body, int timeout_ms = 30000) {
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = result->get_future();
  post_to_main_loop([&b, body, result] {
    WebKitWebView* view = b.shell->view_of("editor");
    if (!view) return result->set_value(std::nullopt);
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::promise<std::optional<std::string>>>> holder(
              static_cast<std::shared_ptr<std::promise<std::optional<std::string>>>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
          if (!value) {
            std::fprintf(stderr, "page script failed: %s\n", error ? error->message : "?");
            if (error) g_error_free(error);
            (*holder)->set_value(std::nullopt);
            return;
          }
          char* text = jsc_value_to_string(value);
          (*holder)->set_value(std::string(text ? text : ""));
          g_free(text);
          g_object_unref(value);
        },
        new std::shared_ptr<std::promise<std::optional<std::string>>>(result));
  });
  if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

std::optional<Json> page_json(Bench& b, const std::string& expression, int timeout_ms = 30000) {
  auto text = page_call(b, "return JSON.stringify(" + expression + ");", timeout_ms);
  if (!text) return std::nullopt;
  auto j = Json::parse(*text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

/// Polls a page expression until it is true; false after the timeout.
bool page_wait(Bench& b, const std::string& expression, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < end) {
    auto v = page_json(b, "!!(" + expression + ")", 5000);
    if (v && v->is_boolean() && v->get<bool>()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

/// One xdotool run (its commands chained); false when it failed.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int wait_status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                    &wait_status, &error)) {
    std::fprintf(stderr, "xdotool: %s\n", error ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  return g_spawn_check_wait_status(wait_status, nullptr);
}

std::string num(double v) { return fmt::format("{}", static_cast<long>(std::lround(v))); }
std::string pause(double seconds) { return fmt::format("{:.3f}", seconds); }

struct Placement {
  double x = 0, y = 0, width = 0, height = 0;  // the canvas in screen pixels
  double copy_x = 0, copy_y = 0;              // the middle of the "Nusxa" button
  unsigned long window = 0;
};

std::optional<Placement> place(Bench& b) {
  auto layout = page_json(b, "window.__vorlekBench.layout()");
  if (!layout) return std::nullopt;
  int ox = 0, oy = 0;
  unsigned long xid = run_on_main([&] {
    GtkWidget* view = GTK_WIDGET(b.shell->view_of("editor"));
    gdk_window_get_origin(gtk_widget_get_window(view), &ox, &oy);
    return static_cast<unsigned long>(gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(view))));
  });
  const auto& c = (*layout)["canvas"];
  const auto& copy = (*layout)["copy"];
  Placement p;
  p.x = ox + c["x"].get<double>();
  p.y = oy + c["y"].get<double>();
  p.width = c["width"].get<double>();
  p.height = c["height"].get<double>();
  p.copy_x = ox + copy["x"].get<double>() + copy["width"].get<double>() / 2;
  p.copy_y = oy + copy["y"].get<double>() + copy["height"].get<double>() / 2;
  p.window = xid;
  return p;
}

/// Loads the editor page afresh (the scenario script runs again) and waits until it shows the
/// picture; the time that took, or nullopt.
std::optional<double> open_editor(Bench& b) {
  const auto start = Clock::now();
  post_to_main_loop([&b] { webkit_web_view_reload(b.shell->view_of("editor")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (!page_wait(b, "window.__vorlekBench && window.__vorlekBench.ready()", 60000)) return std::nullopt;
  return ms_since(start);
}

struct Stats {
  size_t n = 0;
  double median = 0, p95 = 0, max = 0;
};

// Same quantiles as the Chromium runner.
Stats stats(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto q = [&](double f) { return v[std::min(v.size() - 1, static_cast<size_t>(std::floor(f * v.size())))]; };
  s.n = v.size();
  s.median = q(0.5);
  s.p95 = q(0.95);
  s.max = v.back();
  return s;
}

std::string ms(double v) { return fmt::format("{:.1f} ms", v); }

/// Draws the scenario's objects. Each input step waits until the page has taken the previous
/// one (tool chosen, text box open, object added): on a busy machine the page can lag far behind
/// xdotool, and keys typed too early would choose tools instead of writing text. Returns how many
/// steps did not land.
int draw_objects(Bench& b, const Placement& p) {
  auto objects = page_json(b, "window.__vorlekBench.objects");
  if (!objects) return -1;
  int missed = 0, expected = 0;
  auto quoted = [](const std::string& s) { return Json(s).dump(); };
  for (const auto& o : *objects) {
    const std::string key = o["key"].get<std::string>();
    const double x0 = p.x + o["from"][0].get<double>(), y0 = p.y + o["from"][1].get<double>();
    xdotool({"mousemove", num(x0), num(y0), "key", key});
    if (!page_wait(b, "window.__vorlekBench.toolKey() === " + quoted(key), 10000)) ++missed;
    if (o.contains("text")) {
      xdotool({"click", "1"});
      if (!page_wait(b, "window.__vorlekBench.textBoxOpen()", 10000)) ++missed;
      const std::string text = o["text"].get<std::string>();
      xdotool({"type", "--delay", "12", text});
      // Enter sent right behind the typing can be lost: press it once the text is in the box.
      if (!page_wait(b, "document.activeElement?.value === " + quoted(text), 10000)) ++missed;
      xdotool({"key", "Return"});
    } else {
      const double x1 = p.x + o["to"][0].get<double>(), y1 = p.y + o["to"][1].get<double>();
      std::vector<std::string> args = {"mousedown", "1"};
      constexpr int steps = 6;
      for (int i = 1; i <= steps; ++i) {
        for (auto a : {std::string("sleep"), pause(kDragStepPause), std::string("mousemove"),
                       num(x0 + (x1 - x0) * i / steps), num(y0 + (y1 - y0) * i / steps)})
          args.push_back(a);
      }
      args.push_back("mouseup");
      args.push_back("1");
      xdotool(args);
    }
    ++expected;
    if (!page_wait(b, "window.__vorlekBench.objectCount() >= " + std::to_string(expected), 10000)) ++missed;
  }
  return missed;
}

bool render_runs(Bench& b) {
  auto opened = open_editor(b);
  if (!opened) {
    std::printf("the editor page did not show the picture within 60 s\n");
    return false;
  }
  auto p = place(b);
  if (!p) return false;
  std::printf("picture 3840×2160 shown at %.0f×%.0f; page ready in %.0f ms\n", p->width, p->height, *opened);
  xdotool({"windowfocus", "--sync", std::to_string(p->window)});
  const int missed = draw_objects(b, *p);
  if (missed < 0) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto count = page_json(b, "window.__vorlekBench.objectCount()");
  std::printf("annotations on the canvas: %s%s\n", count ? count->dump().c_str() : "?",
              missed ? fmt::format(" ({} input steps did not land within 10 s)", missed).c_str() : "");

  std::vector<double> renders;
  for (int run = 0; run < kRenderRuns; ++run) {
    page_json(b, "(window.__vorlekBench.copiedAt = 0, window.__vorlekBench.clickedAt = 0)");
    xdotool({"mousemove", num(p->copy_x), num(p->copy_y), "click", "1"});
    if (!page_wait(b, "window.__vorlekBench.copiedAt > 0", 60000)) {
      std::printf("  run %d: no copy_png within 60 s\n", run);
      continue;
    }
    auto t = page_json(b, "window.__vorlekBench.copiedAt - window.__vorlekBench.clickedAt");
    if (t && t->is_number()) renders.push_back(t->get<double>());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  b.figures["render_png.3840x2160.30_objects"] = renders;
  const auto r = stats(renders);
  std::string list;
  for (double v : renders) list += (list.empty() ? "" : ", ") + ms(v);
  std::printf("Render PNG 3840×2160, 30 objects (click → copy_png), %zu runs: %s\n", r.n, list.c_str());
  std::printf("  median %s, max %s\n", ms(r.median).c_str(), ms(r.max).c_str());
  std::fflush(stdout);
  return r.n > 0;
}

bool frame_runs(Bench& b) {
  if (!open_editor(b)) {
    std::printf("the editor page did not show the picture within 60 s\n");
    return false;
  }
  auto p = place(b);
  auto stroke = page_json(b, "window.__vorlekBench.stroke");
  if (!p || !stroke) return false;
  xdotool({"windowfocus", "--sync", std::to_string(p->window)});
  // The pointer rests on the canvas while the tool is chosen, as in the Chromium runner.
  const double x0 = p->x + (*stroke)["from"][0].get<double>(), y0 = p->y + (*stroke)["from"][1].get<double>();
  xdotool({"mousemove", num(x0), num(y0), "key", (*stroke)["key"].get<std::string>()});
  // The frame rate with the picture shown and no input, to read the stroke's figures against.
  page_json(b, "window.__vorlekBench.startFrames()");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto idle = page_json(b, "window.__vorlekBench.stopFrames()");
  const auto idle_stats = stats(idle ? (*idle)["gaps"].get<std::vector<double>>() : std::vector<double>{});
  std::vector<std::string> args = {"mousedown", "1"};
  const auto& moves = (*stroke)["moves"];
  for (const auto& m : moves) {
    for (auto a : {std::string("sleep"), pause(kStrokeMovePause), std::string("mousemove"),
                   num(p->x + m[0].get<double>()), num(p->y + m[1].get<double>())})
      args.push_back(a);
  }
  args.push_back("mouseup");
  args.push_back("1");
  page_json(b, "window.__vorlekBench.startFrames()");
  const auto t0 = Clock::now();
  xdotool(args);
  const double wall = ms_since(t0);
  auto result = page_json(b, "window.__vorlekBench.stopFrames()");
  if (!result) return false;
  const auto gaps = (*result)["gaps"].get<std::vector<double>>();
  b.figures["pen_stroke.frame_interval"] = gaps;
  if (idle) b.figures["no_input.frame_interval"] = (*idle)["gaps"];
  const auto f = stats(gaps);
  const auto over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 20; });
  std::printf("pen stroke over 4K picture: %zu pointer moves %.0f ms apart in %.0f ms (page got %d), %d frames\n",
              moves.size(), kStrokeMovePause * 1000, wall, (*result)["pointerMoves"].get<int>(),
              (*result)["frames"].get<int>());
  std::printf("  frame interval median %s, p95 %s, max %s; frames over 20 ms: %ld; long tasks: not reported by WebKit\n",
              ms(f.median).c_str(), ms(f.p95).c_str(), ms(f.max).c_str(), static_cast<long>(over));
  std::printf("  (no input, picture shown: frame interval median %s, max %s over 1 s)\n", ms(idle_stats.median).c_str(),
              ms(idle_stats.max).c_str());
  std::fflush(stdout);
  return f.n > 0;
}

void drive(Bench* b) {
  std::printf("== Editor in WebKitGTK %u.%u.%u (the program's window settings; real X input through xdotool)\n",
              webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
  std::fflush(stdout);
  const bool rendered = render_runs(*b);
  const bool framed = frame_runs(*b);
  b->status = rendered && framed ? 0 : 1;
  std::printf("figures: %s\n", b->figures.dump().c_str());
  std::fflush(stdout);
  post_to_main_loop([b] { g_application_quit(G_APPLICATION(b->application)); });
}

std::optional<std::string> read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s editor-scenario.js\n", argv[0]);
    return 2;
  }
  Bench b;
  auto scenario = read_text(argv[1]);
  if (!scenario) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  b.scenario = std::move(*scenario);
  b.application = gtk_application_new("uz.vorlek.EditorWebKitBench", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(b.application, "activate", G_CALLBACK(+[](GtkApplication* app, gpointer data) {
                     auto* bench = static_cast<Bench*>(data);
                     g_application_hold(G_APPLICATION(app));
                     bench->shell = std::make_unique<GtkShell>(app, g_application_get_dbus_connection(G_APPLICATION(app)) != nullptr);
                     // The editor window as the program makes it, maximised on a 1920 × 1080 screen.
                     WindowSpec props;
                     props.label = "editor";
                     props.title = "Vorlek — Muharrir";
                     props.page = "editor.html";
                     props.x = 0;
                     props.y = 0;
                     props.width = kWidth;
                     props.height = kHeight;
                     if (!bench->shell->create_window(props)) {
                       std::fprintf(stderr, "no editor window\n");
                       g_application_quit(G_APPLICATION(app));
                       return;
                     }
                     // The fake core must be there before the page's own scripts: every load
                     // from now on (open_editor reloads) gets it at document start.
                     WebKitWebView* view = bench->shell->view_of("editor");
                     WebKitUserScript* script = webkit_user_script_new(
                         bench->scenario.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
                     webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
                     webkit_user_script_unref(script);
                     bench->driver = std::thread(drive, bench);
                   }),
                   &b);
  g_application_run(G_APPLICATION(b.application), 0, nullptr);
  if (b.driver.joinable()) b.driver.join();
  if (b.shell) b.shell->close_all();
  b.shell.reset();
  g_object_unref(b.application);
  return b.status;
}
