// Bridge round trips through the real shell: a page in a real WebKitGTK window calls commands
// through the script-message handler and the POST path, the command queue answers.
// Prints medians; asserts nothing. Run under a display (bench/run-all.sh does).
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/command_table.h"
#include "platform/linux/shell/bridge_host.h"
#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/main_thread.h"

using namespace vorlek;
using namespace vorlek::linux_platform;

namespace {

// Runs as the body of an async function, so await and return work at the top level. Each phase
// awaits one call before starting the next, so samples never overlap. The result is returned as
// one JSON string because report() parses text. A throw, such as 'short answer', rejects the whole
// script: run_page's callback then gets no value and no figures are printed.
const char* kPageScript = R"JS(
async function call(cmd, args, viaPost) {
  const body = JSON.stringify({ cmd, args });
  if (viaPost) {
    const r = await fetch('./__bridge/invoke', { method: 'POST', body });
    return await r.json();
  }
  return await window.webkit.messageHandlers.vorlek.postMessage(body);
}
const timed = async (n, f) => { const out = []; for (let i = 0; i < n; i++) { const t = performance.now(); await f(); out.push(performance.now() - t); } return out; };
// The clock is coarse: time batches of 100 tiny calls and report the mean per call.
const tiny = await timed(10, async () => { for (let i = 0; i < 100; i++) await call('bench_echo', { s: 'x' }, false); });
for (let i = 0; i < tiny.length; i++) tiny[i] /= 100;
const down = await timed(5, async () => { const r = await call('bench_big', {}, false); if (r.value.length !== 10485760) throw 'short answer'; });
const s = 'x'.repeat(10 * 1024 * 1024);
const upPost = await timed(5, () => call('bench_take', { s }, true));
const upMessage = await timed(3, () => call('bench_take', { s }, false));
return JSON.stringify({ tiny, down, upPost, upMessage });
)JS";

// Takes its argument by value so that sorting leaves the caller's samples in order. For an even
// count it picks the upper middle: 10 samples give index 5, the sixth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Shared by main and the GLib callbacks through a raw pointer. It lives on main's stack, which
// works because the callbacks run inside g_application_run.
struct Bench {
  GtkApplication* application = nullptr;
  std::unique_ptr<GtkShell> shell;
  // Declared before bridge, which is built from it, so that it is destroyed after it.
  CommandTable table;
  std::unique_ptr<BridgeHost> bridge;
  // Stays 1 unless the page script returns its figures, so a run that ends early exits as a
  // failure.
  int status = 1;
};

void report(const std::string& json_text) {
  auto j = nlohmann::json::parse(json_text);
  auto row = [&](const char* key, const char* what) {
    // The key must be one that the page script returns. The list must not be empty, because the
    // min and max iterators are dereferenced; the script sends 10, 5, 5 and 3 samples.
    auto v = j[key].get<std::vector<double>>();
    std::printf("  %-44s median %8.2f ms   min %8.2f   max %8.2f   (n=%zu)\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size());
  };
  std::printf("bridge round trips (real WebKitGTK page, real command queue)\n");
  row("tiny", "tiny call (message handler, mean of 100)");
  row("down", "10 MB string answered core -> page");
  row("upPost", "10 MB string sent page -> core (POST body)");
  row("upMessage", "10 MB string sent page -> core (message)");
  std::fflush(stdout);
}

// Only starts the script and returns. The result comes to the callback on the main loop, which
// also has to deliver the command replies while the script runs, so nothing here may block that
// loop.
void run_page(Bench* b) {
  WebKitWebView* view = b->shell->view_of("main");
  webkit_web_view_call_async_javascript_function(
      view, kPageScript, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* bench = static_cast<Bench*>(data);
        GError* error = nullptr;
        // Null means that the script threw or could not run; the reason is then in error, which
        // the callback must free.
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (!value) {
          std::fprintf(stderr, "bridge bench failed: %s\n", error ? error->message : "?");
          if (error) g_error_free(error);
        } else {
          // The string is a new allocation and value is a reference owned here, so both are
          // released once the report is printed.
          char* text = jsc_value_to_string(value);
          report(text);
          g_free(text);
          g_object_unref(value);
          bench->status = 0;
        }
        // Reached after success and failure alike; without it the application hold would keep the
        // process running.
        g_application_quit(G_APPLICATION(bench->application));
      },
      b);
}

}  // namespace

int main() {
  Bench b;
  // Non-unique makes activation happen in this process instead of being passed to an instance that
  // already runs.
  b.application = gtk_application_new("uz.vorlek.BridgeBench", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(b.application, "activate", G_CALLBACK(+[](GtkApplication* app, gpointer data) {
                     auto* bench = static_cast<Bench*>(data);
                     // This hold is not released, so the main loop runs until g_application_quit
                     // is called.
                     g_application_hold(G_APPLICATION(app));
                     bench->shell = std::make_unique<GtkShell>(app, g_application_get_dbus_connection(G_APPLICATION(app)) != nullptr);
                     using Json = nlohmann::ordered_json;
                     bench->table.add<std::string>("bench_echo", {"s"},
                                                   [](const Caller&, std::string s) -> Answer { return Json(s); });
                     // 10 * 1024 * 1024 is 10485760, the exact length the page script checks for;
                     // change both together.
                     bench->table.add("bench_big", {}, [](const Caller&) -> Answer {
                       return Json(std::string(10 * 1024 * 1024, 'y'));
                     });
                     // Answers with just the length, so the sample measures the 10 MB going up and
                     // not a large answer coming back.
                     bench->table.add<std::string>("bench_take", {"s"}, [](const Caller&, std::string s) -> Answer {
                       return Json(s.size());
                     });
                     bench->bridge = std::make_unique<BridgeHost>(bench->table);
                     // The handler looks up bench->bridge when a message arrives, so the bridge
                     // has to exist before a page can send one.
                     bench->shell->set_message_handler(
                         [bench](const std::string& label, std::string body, std::function<void(const std::string&)> reply) {
                           // Posting the answer makes reply run on the main loop whichever thread
                           // calls this back. Both reply and envelope are captured by value
                           // because the posted function may run after this callback has returned.
                           bench->bridge->submit(Caller{label}, std::move(body), [reply](const std::string& envelope) {
                             post_to_main_loop([reply, envelope] {
                               reply(envelope);
                             });
                           });
                         });
                     // Commands, handler and queue are all in place before the window is created,
                     // so the page cannot call into a half-built bridge.
                     bench->bridge->start();
                     WindowSpec props;
                     props.label = "main";
                     props.title = "bench";
                     props.page = "index.html";
                     props.width = 680;
                     props.height = 580;
                     (void)bench->shell->create_window(props);
                     // Give the page time to load before driving it.
                     g_timeout_add(2000, +[](gpointer d) -> gboolean {
                       // Runs once: G_SOURCE_REMOVE drops the timer after the first tick.
                       run_page(static_cast<Bench*>(d));
                       return G_SOURCE_REMOVE;
                     }, bench);
                   }),
                   &b);
  g_application_run(G_APPLICATION(b.application), 0, nullptr);
  // The bridge goes first, while the shell that supplied its reply functions still exists. The
  // application is released last because the shell was built on it.
  b.bridge.reset();
  b.shell.reset();
  g_object_unref(b.application);
  return b.status;
}
