/*
 * Lets the application code run in a test without a desktop, a network or a keyring. Each fake
 * keeps its state and its record of calls in public fields, so a test can set up answers or
 * failures beforehand and read afterwards what was asked for. TestApp owns one of each, points the
 * App at them and gives it a temporary folder. Sleeping, spawning and posting to the main thread
 * are replaced by immediate calls, so work handed over this way has finished when the handing call
 * returns.
 */
#pragma once
// Small fakes of the platform interfaces and a test application with its own folders.
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "platform/clipboard.h"
#include "platform/http_client.h"
#include "platform/hotkey_service.h"
#include "platform/screen.h"
#include "platform/window_shell.h"

namespace vorlek::testing {

// Models windows as a map from label to properties and visibility, next to a log of the operations
// in call order.
struct FakeShell : WindowShell {
  struct Win {
    WindowSpec props;
    bool visible = false;
  };
  std::map<std::string, Win> windows;
  std::vector<std::string> ops;  // "show main", "hide editor", ...
  // Labels whose creation must fail, for testing the error path without a duplicate window.
  std::set<std::string> refuse_create;
  bool restarted = false;

  Status create_window(const WindowSpec& props) override {
    // A refused creation is not logged, unlike the other operations, which log the attempt even
    // when it fails.
    if (windows.count(props.label) || refuse_create.count(props.label)) return err("a window with this label exists");
    windows[props.label] = Win{props, props.visible};
    ops.push_back("create " + props.label);
    return {};
  }
  bool exists(const std::string& l) override { return windows.count(l) != 0; }
  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    for (auto& [l, w] : windows) out.push_back(l);
    return out;
  }
  Status op(const std::string& name, const std::string& l) {
    // Logged before the check, so a test also sees operations aimed at a window that does not
    // exist.
    ops.push_back(name + " " + l);
    if (!windows.count(l)) return err("no window " + l);
    return {};
  }
  Status show(const std::string& l) override {
    auto st = op("show", l);
    // Guarded by the status because operator[] would otherwise add a window for an unknown label.
    if (st) windows[l].visible = true;
    return st;
  }
  Status hide(const std::string& l) override {
    auto st = op("hide", l);
    if (st) windows[l].visible = false;
    return st;
  }
  Status unminimize(const std::string& l) override { return op("unminimize", l); }
  Status focus(const std::string& l) override { return op("focus", l); }
  Status close(const std::string& l) override {
    auto st = op("close", l);
    // Erasing an unknown label does nothing; the status from the lookup above still reports it.
    windows.erase(l);
    return st;
  }
  Result<bool> is_visible(const std::string& l) override {
    if (!windows.count(l)) return err("no window");
    return windows[l].visible;
  }
  Status set_size(const std::string& l, double, double) override { return op("size", l); }
  Status set_position(const std::string& l, double, double) override { return op("position", l); }
  Status center(const std::string& l) override { return op("center", l); }
  Status set_hide_on_close(const std::string& l) override { return op("hide-on-close", l); }
  Status post_to_main(std::function<void()> task) override {
    // Runs inside the call, so the task must not rely on the caller having returned first.
    task();
    return {};
  }
  void exit(int) override {}
  void restart() override { restarted = true; }
};

// Keeps broadcasts and targeted events in one list in sending order; a broadcast has the target
// "*".
struct FakeEvents : EventSink {
  struct Sent {
    std::string target, name, payload;
  };
  std::vector<Sent> sent;
  Status emit(const std::string& n, const std::string& p) override {
    sent.push_back({"*", n, p});
    return {};
  }
  Status emit_to(const std::string& l, const std::string& n, const std::string& p) override {
    sent.push_back({l, n, p});
    return {};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& s : sent) out.push_back(s.name);
    return out;
  }
};

// `refuse` makes only the writes fail; a lookup still succeeds and returns the stored secret, and
// every lookup is counted.
struct FakeCredentials : CredentialStore {
  std::optional<std::string> secret;
  bool refuse = false;
  int lookups = 0;
  Result<std::optional<std::string>> lookup() override {
    ++lookups;
    return secret;
  }
  Status store(const std::string& s) override {
    if (refuse) return err("keyring is locked");
    secret = s;
    return {};
  }
  Status clear() override {
    if (refuse) return err("keyring is locked");
    secret.reset();
    return {};
  }
};

struct FakeAutostart : AutostartService {
  // One entry for each call in order: true for enable, false for disable.
  std::vector<bool> calls;
  Status enable() override {
    calls.push_back(true);
    return {};
  }
  Status disable() override {
    calls.push_back(false);
    return {};
  }
};

struct FakeHotkeys : HotkeyService {
  // Handlers are kept so that a test can call one as if the key had been pressed.
  std::map<std::string, Handler> registered;
  std::set<std::string> held_by_others;
  int unregister_calls = 0;
  Status register_hotkey(const std::string& accel, Handler h) override {
    if (held_by_others.count(accel)) return err("HotKey already registered: " + accel);
    if (accel.find("Bogus") != std::string::npos) return err("unknown key name in '" + accel + "'");
    // Registering the same accelerator again replaces its handler instead of failing; only
    // `held_by_others` gives the conflict error.
    registered[accel] = std::move(h);
    return {};
  }
  Status unregister_all() override {
    ++unregister_calls;
    registered.clear();
    return {};
  }
};

/// A screen whose capture answers come from a script: each entry is a picture or an error.
struct FakeScreen : ScreenService {
  std::vector<MonitorInfo> mons;
  std::deque<Result<RgbaImage>> script;
  std::optional<RgbaImage> fallback;  // when the script is empty
  int captures = 0;
  Result<std::vector<MonitorInfo>> monitors() override { return mons; }
  std::string missing;     // when not empty, the desktop's screenshot service is missing (this reason)
  std::string refuse_with;  // when not empty, every picture is refused with this reason
  // Set by a refused capture and handed out once: take_refusal swaps in an empty value, so a
  // second call finds nothing.
  std::optional<std::string> refusal;
  Status availability() override {
    if (!missing.empty()) return err(missing);
    return {};
  }
  std::optional<std::string> take_refusal() override { return std::exchange(refusal, std::nullopt); }
  Result<RgbaImage> capture(const MonitorInfo&) override {
    // Counts attempts, including those that fail. The answer is then chosen in a fixed order: the
    // refusal text, the next script entry, the fallback picture, and last a plain error.
    ++captures;
    if (!refuse_with.empty()) {
      refusal = refuse_with;
      return err(refuse_with);
    }
    if (!script.empty()) {
      auto r = std::move(script.front());
      script.pop_front();
      return r;
    }
    if (fallback) return *fallback;
    return err("no picture");
  }
};

struct FakeClipboard : Clipboard {
  std::vector<uint8_t> png;
  uint32_t width = 0, height = 0;
  int sets = 0;
  std::string refuse;              // when not empty, set_png fails with this text
  std::function<void()> on_set;    // runs as a picture is offered (to observe ordering)
  Status set_png(std::vector<uint8_t> bytes, uint32_t w, uint32_t h) override {
    // Called before the refusal check and before anything is stored, so the observer still sees
    // the previous picture and runs even for a copy that fails.
    if (on_set) on_set();
    if (!refuse.empty()) return err(refuse);
    png = std::move(bytes);
    width = w;
    height = h;
    // Counts only pictures that were accepted.
    ++sets;
    return {};
  }
  std::string text;
  int text_sets = 0;
  Status set_text(const std::string& t) override {
    text = t;
    ++text_sets;
    return {};
  }
};

/// An HTTP service that records each POST and answers from `answer`.
struct FakeHttp : HttpService {
  struct Post {
    std::string url, token;
    FilePart part;
    std::chrono::milliseconds timeout{0};
  };
  std::vector<Post> posts;
  int clients = 0;
  std::optional<std::string> refuse_client;  // make_client fails with this text
  // Shared by all clients and not used up: every post gets this answer until a test changes it.
  // The default is an empty success.
  Result<HttpResponse> answer = HttpResponse{200, std::vector<uint8_t>{}};

  void answer_with(long status, const std::string& body) {
    answer = HttpResponse{status, std::vector<uint8_t>(body.begin(), body.end())};
  }

  struct Client : HttpClient {
    // A reference to the service, so posts land in one list whichever client sent them. The
    // service has to outlive its clients.
    FakeHttp& http;
    std::chrono::milliseconds timeout;
    Client(FakeHttp& h, std::chrono::milliseconds t) : http(h), timeout(t) {}
    Result<HttpResponse> post_file(const std::string& url, const std::string& token, const FilePart& part) override {
      // The timeout was given when the client was made; it is copied into each post so a test can
      // check it beside the request.
      http.posts.push_back({url, token, part, timeout});
      return http.answer;
    }
  };
  Result<std::unique_ptr<HttpClient>> make_client(std::chrono::milliseconds timeout) override {
    if (refuse_client) return err(*refuse_client);
    ++clients;
    return std::unique_ptr<HttpClient>(std::make_unique<Client>(*this, timeout));
  }
};

struct FakeWindowList : WindowListService {
  Result<std::vector<ListedWindow>> answer = std::vector<ListedWindow>{};
  Result<std::vector<ListedWindow>> windows() override { return answer; }
};

/// A picture with a gradient (never blank) or a flat colour.
inline RgbaImage test_picture(uint32_t w, uint32_t h, bool flat = false, uint8_t flat_value = 40) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = img.pixels.data() + (size_t(y) * w + x) * 4;
      // Values wrap at 256, which is harmless for a gradient. Pixel (2, 3) is (14, 15, 15), and at
      // x = 37 red is 259 - 256 = 3.
      p[0] = flat ? flat_value : uint8_t(x * 7);
      p[1] = flat ? flat_value : uint8_t(y * 5);
      p[2] = flat ? flat_value : uint8_t((x + y) * 3);
      p[3] = 255;
    }
  return img;
}

/// An application wired to the fakes, with private config, cache and picture folders.
struct TestApp {
  std::filesystem::path root;
  FakeShell shell;
  FakeEvents events;
  FakeCredentials credentials;
  FakeAutostart autostart;
  FakeHotkeys hotkeys;
  FakeScreen screen;
  FakeClipboard clipboard;
  FakeWindowList window_list;
  FakeHttp http;
  std::vector<std::string> log;
  std::vector<int> sleeps;
  std::mutex log_mutex;
  // Declared after the fakes and so destroyed before them; the raw pointers it holds stay valid
  // for its whole life.
  App app;

  TestApp() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter keeps instances
    // within one program apart.
    root = std::filesystem::temp_directory_path() /
           ("vorlek-unit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an earlier run that ended abruptly could still
    // hold files.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    app.shell = &shell;
    app.events = &events;
    app.credentials = &credentials;
    app.autostart = &autostart;
    app.hotkeys = &hotkeys;
    app.screen = &screen;
    app.clipboard = &clipboard;
    app.window_list = &window_list;
    app.http = &http;
    app.paths.config_dir = root / "config";
    app.paths.cache_dir = root / "cache";
    app.paths.pictures_dir = root / "Pictures";
    app.paths.home_dir = root;
    app.log_line = [this](const std::string& line) {
      // Locked because lines may be logged from more than one thread.
      std::lock_guard lock(log_mutex);
      log.push_back(line);
    };
    // Records the requested milliseconds and returns at once, so waits and retries can be checked
    // without slowing the test.
    app.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(static_cast<int>(d.count())); };
    app.spawn = [](std::function<void()> work) { work(); };
  }
  ~TestApp() { std::filesystem::remove_all(root); }
};

}  // namespace vorlek::testing
