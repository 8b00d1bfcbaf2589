#include "platform/linux/shell/linux_app.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include "core/app.h"
#include "core/command_line.h"
#include "core/commands.h"
#include "core/launch_actions.h"
#include "core/product.h"
#include "core/setup.h"
#include "core/show_main.h"
#include "outputs/window_gone.h"
#include "platform/linux/shell/bridge_host.h"
#include "platform/linux/network/curl_downloader.h"
#include "platform/linux/network/curl_http_client.h"
#include "platform/linux/shell/gtk_clipboard.h"
#include "platform/linux/shell/linux_tray.h"
#include "platform/linux/shell/main_loop_hotkeys.h"
#include "platform/linux/shell/pixbuf_decoder.h"
#include "platform/linux/x11/x11_hotkey_service.h"
#include "platform/linux/x11/x11_screen_service.h"
#include "platform/linux/x11/x11_window_list.h"
#include "platform/linux/wayland/empty_window_list.h"
#include "platform/linux/wayland/portal_hotkey_service.h"
#include "platform/linux/wayland/sway_window_list.h"
#include "platform/linux/wayland/portal_screen_service.h"
#include "platform/linux/wayland/wayland_session.h"
#include "util/png_codec.h"
#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/main_thread.h"
#include "platform/linux/ocr/ocr_command_line.h"
#include "platform/linux/ocr/opencv_ocr_engine.h"
#include "platform/linux/freedesktop/secret_store.h"
#include "platform/linux/network/self_update.h"
#include "platform/linux/shell/shell_commands.h"
#include "platform/linux/network/update_commands.h"
#include "platform/linux/shell/single_instance.h"
#include "platform/linux/freedesktop/xdg_autostart.h"
#include "platform/linux/freedesktop/xdg_paths.h"
#include "vorlek_version.h"

namespace vorlek {

using namespace linux_platform;

namespace {

struct Program {
  App app;
  std::unique_ptr<GtkShell> shell;
  SecretServiceStore credentials;
  XdgAutostart autostart;
  GtkClipboardService clipboard;
  CurlHttpService http;
  CurlDownloader downloader;
  std::unique_ptr<SelfUpdater> updater;
  PixbufDecoder image_decoder;
  OpenCvOcrFactory ocr;
  std::unique_ptr<ScreenService> screen;
  std::unique_ptr<WindowListService> window_list;
  std::unique_ptr<HotkeyService> hotkeys;
  std::unique_ptr<MainLoopHotkeys> hotkeys_on_main;
  std::unique_ptr<LinuxTray> tray;
  CommandTable commands;
  std::unique_ptr<BridgeHost> bridge;
  SocketSingleInstance socket_instance;
  LaunchRequest first_request;  // what this launch itself asked for, carried out once set up
  bool activated = false;
  int failure = 0;
};

void carry_out(App& app, const LaunchRequest& request) {
  if (auto st = carry_out_launch(app, request); !st) app.log(fmt::format("buyruq qatori xato: {}", st.error()));
}

void carry_out_message(App& app, const std::string& message) {
  if (auto request = decode_launch_request(message))
    carry_out(app, *request);
  else
    app.log("buyruq qatori: noma'lum so'rov");
}

// The action through which a later launch hands its request to the running instance.
constexpr const char* kLaunchAction = "launch";

void add_launch_action(GtkApplication* application, Program& p) {
  GSimpleAction* action = g_simple_action_new(kLaunchAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
                     auto& prog = *static_cast<Program*>(data);
                     if (!prog.activated) return;  // not set up yet (or set-up failed)
                     carry_out_message(prog.app, g_variant_get_string(parameter, nullptr));
                   }),
                   &p);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  g_object_unref(action);
}

// Long enough for the main page to load and paint first; short beside a person's first capture.
constexpr guint kOverlayPreparationDelayMs = 700;

void on_first_activation(GtkApplication* application, Program& p) {
  if (auto st = p.shell->create_window(main_window_spec()); !st) {
    std::fprintf(stderr, "Vorlek: asosiy oyna: %s\n", st.error().c_str());
    p.failure = 1;
    g_application_quit(G_APPLICATION(application));
    return;
  }
  if (auto st = run_setup_step(p.app); !st) {
    std::fprintf(stderr, "Vorlek: sozlash bosqichi xato: %s\n", st.error().c_str());
    p.failure = 1;
    g_application_quit(G_APPLICATION(application));
    return;
  }
  // Commands are answered only once the set-up step is done.
  p.bridge->start();
  if (p.first_request.action != LaunchAction::Show) carry_out(p.app, p.first_request);
  // The overlays of the first capture are built once start-up has settled, their page loaded and
  // waiting, so the first capture shows its overlay as fast as any later one.
  g_timeout_add_once(
      kOverlayPreparationDelayMs,
      +[](gpointer data) {
        auto& prog = *static_cast<Program*>(data);
        auto monitors = prog.app.screen->monitors();
        if (!monitors) return;
        std::vector<std::pair<int, int>> sizes;
        for (const auto& m : *monitors) sizes.emplace_back(static_cast<int>(m.width), static_cast<int>(m.height));
        prog.shell->prepare_overlays(std::move(sizes));
      },
      &p);
}

RgbaImage load_app_icon() {
  GBytes* bytes = g_resources_lookup_data("/app/vorlek/ui/icons/vorlek-32.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
  auto image = decode_png_rgba(data, size);
  g_bytes_unref(bytes);
  return image ? std::move(image.value()) : RgbaImage{};
}

void set_default_window_icons() {
  GList* icons = nullptr;
  for (const char* size : {"32", "48", "64", "128", "256"}) {
    const std::string path = std::string("/app/vorlek/ui/icons/vorlek-") + size + ".png";
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) icons = g_list_append(icons, pixbuf);
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

void restart_process() {
  const auto exe = running_binary_path();
  if (exe.empty()) return;
  char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  ::execv(exe.c_str(), argv);
  std::perror("Vorlek: qayta ishga tushirish");
}

bool is_readable_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code cwd_error;
  const std::string working_dir = std::filesystem::current_path(cwd_error).string();
  const ParsedCommandLine parsed = parse_command_line(args, {working_dir, is_readable_file});
  if (const auto* done = std::get_if<LaunchExit>(&parsed)) {
    std::fputs(done->out.c_str(), stdout);
    std::fputs(done->err.c_str(), stderr);
    return done->status;
  }
  const LaunchRequest request = std::get<LaunchRequest>(parsed);
  if (!needs_instance(request)) {
    // Answered here, without a display or an instance.
    if (request.action == LaunchAction::Ocr) return run_ocr_from_command_line(request.argument);
    std::fputs((request.action == LaunchAction::Version ? version_text() : help_text()).c_str(), stdout);
    return 0;
  }

  // Pictures are megabytes each and are allocated on several threads. With a fixed threshold
  // every such buffer is a mapping of its own that goes back to the system when freed; glibc's
  // default raises the threshold after the first free, and later pictures then stay in the
  // threads' heaps long after the capture ended.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

  GtkApplication* application = gtk_application_new(kAppId, G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    std::fprintf(stderr, "Vorlek: %s\n", error ? error->message : "ishga tushib bo'lmadi");
    if (error) g_error_free(error);
    g_object_unref(application);
    return 1;
  }
  if (g_application_get_is_remote(G_APPLICATION(application))) {
    // Another instance owns the name: it carries out the request and this launch ends at once.
    int status = 0;
    if (request.action == LaunchAction::Show) {
      // Running a remote application asks the instance to show its main window (its "activate").
      status = g_application_run(G_APPLICATION(application), 0, nullptr);
    } else {
      const std::string message = encode_launch_request(request);
      g_action_group_activate_action(G_ACTION_GROUP(application), kLaunchAction,
                                     g_variant_new_string(message.c_str()));
      if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application)))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(application);
    return status;
  }

  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.first_request = request;
  const bool no_bus = g_application_get_dbus_connection(G_APPLICATION(application)) == nullptr;
  if (no_bus) {
    // Without a bus every launch would become primary: fall back to a per-user socket.
    if (SocketSingleInstance::signal_running_instance(encode_launch_request(request))) {
      g_object_unref(application);
      return 0;
    }
    p.socket_instance.listen([&p](const std::string& message) {
      if (p.activated) carry_out_message(p.app, message);
    });
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Vorlek: displeyni ochib bo'lmadi (DISPLAY)\n");
    g_object_unref(application);
    return 1;
  }

  // Shared state lives in App (registered with it); then the platform services.
  p.shell = std::make_unique<GtkShell>(application, /*sandboxed=*/!no_bus);
  p.app.shell = p.shell.get();
  p.app.events = p.shell.get();
  p.app.paths = xdg_app_paths();
  p.app.credentials = &p.credentials;
  p.app.autostart = &p.autostart;
  p.app.clipboard = &p.clipboard;
  p.app.http = &p.http;
  p.app.image_decoder = &p.image_decoder;
  p.app.ocr = &p.ocr;
  p.app.ocr_model_fallback_dir = built_ocr_model_dir();
  if (wayland::is_wayland_session(gdk_display_get_default())) {
    // Clients may neither read the screen nor grab keys: the desktop portal takes the pictures
    // and binds the hotkeys.
    p.screen = std::make_unique<wayland::PortalScreenService>();
    // sway shows its layout tree to any client of its IPC socket; other compositors keep it.
    if (const char* sway = std::getenv("SWAYSOCK"); sway && *sway) {
      p.window_list = std::make_unique<wayland::SwayWindowList>(sway);
    } else {
      p.window_list = std::make_unique<wayland::EmptyWindowList>();
    }
    p.hotkeys = std::make_unique<wayland::PortalHotkeyService>();
  } else {
    // X11 has one integer scale for the whole display (GDK_SCALE); logical units follow it.
    const int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
    p.screen = std::make_unique<X11ScreenService>(scale);
    p.window_list = std::make_unique<X11WindowList>(scale);
    p.hotkeys = std::make_unique<X11HotkeyService>();
  }
  p.tray = std::make_unique<LinuxTray>(g_application_get_dbus_connection(G_APPLICATION(application)));
  p.app.screen = p.screen.get();
  p.app.window_list = p.window_list.get();
  p.hotkeys_on_main = std::make_unique<MainLoopHotkeys>(*p.hotkeys);
  p.app.hotkeys = p.hotkeys_on_main.get();
  p.app.tray = p.tray.get();
  p.app.app_icon = load_app_icon();
  set_default_window_icons();

  register_all_commands(p.commands, p.app);
  register_shell_commands(p.commands, *p.shell);
  p.updater = std::make_unique<SelfUpdater>(build_updater_config(), p.downloader, kVersionText, running_binary_path());
  register_update_commands(p.commands, *p.updater);
  p.commands.add("shell:overlay_ready", {}, [&p](const Caller& c) -> Answer {
    (void)p.shell->overlay_ready(c.label);
    return nlohmann::ordered_json(nullptr);
  });
  p.commands.add("shell:overlay_listening", {}, [&p](const Caller& c) -> Answer {
    auto drag = p.shell->overlay_listening(c.label);
    if (!drag.ok() || !*drag) return nlohmann::ordered_json(nullptr);
    const EarlyDrag& d = **drag;
    return nlohmann::ordered_json{{"press", {{"x", d.press_x}, {"y", d.press_y}}},
                                  {"at", {{"x", d.x}, {"y", d.y}}},
                                  {"released", d.released}};
  });
  p.commands.add("shell:overlay_standby", {}, [&p](const Caller& c) -> Answer {
    (void)p.shell->overlay_standby(c.label);
    return nlohmann::ordered_json(nullptr);
  });
  p.bridge = std::make_unique<BridgeHost>(p.commands);
  p.shell->set_message_handler([&p](const std::string& label, std::string body,
                                    std::function<void(const std::string&)> reply) {
    // The reply is delivered on the UI thread, where the page's promise lives.
    p.bridge->submit(Caller{label, p.shell->page_of(label)}, std::move(body),
                     [reply = std::move(reply)](const std::string& envelope) {
      post_to_main_loop([reply, envelope] { reply(envelope); });
    });
  });
  p.shell->set_early_escape_handler([&p](const std::string& label) {
    // Same path as the page's own Escape: the command queue, in order with everything else.
    p.bridge->submit(Caller{label}, R"({"cmd":"cancel_capture","args":{}})", [](const std::string&) {});
  });
  p.shell->set_picture_drop_handler([&p](const std::string& label, const std::string& path) {
    // A dropped picture opens in the editor, in order with the pages' own commands.
    const nlohmann::ordered_json call = {{"cmd", "open_editor_window"}, {"args", {{"path", path}}}};
    p.bridge->submit(Caller{label}, call.dump(), [](const std::string&) {});
  });
  p.shell->set_window_closed_handler([&p](const std::string& label) { forget_window(p.app, label); });
  p.shell->set_capture_file_lookup([&p](const std::string& label) -> std::optional<std::string> {
    const auto records = p.app.capture_store.get();
    auto it = records.find(label);
    if (it == records.end()) return std::nullopt;
    return it->second.png_path;
  });

  add_launch_action(application, p);
  g_application_hold(G_APPLICATION(application));  // the program lives on with every window hidden
  g_signal_connect(application, "activate", G_CALLBACK(+[](GtkApplication* a, gpointer data) {
                     auto& prog = *static_cast<Program*>(data);
                     if (!prog.activated) {
                       prog.activated = true;
                       on_first_activation(a, prog);
                     } else {
                       show_main_window(prog.app);  // a second launch
                     }
                   }),
                   &p);

  // A log-out or a terminal's Ctrl+C ends the program the way "Chiqish" does, so what the web
  // processes still hold (stored page data) and the tray are closed properly.
  const auto quit_on_signal = +[](gpointer shell) -> gboolean {
    static_cast<GtkShell*>(shell)->exit(0);
    return G_SOURCE_CONTINUE;
  };
  const guint signal_sources[] = {g_unix_signal_add(SIGTERM, quit_on_signal, p.shell.get()),
                                  g_unix_signal_add(SIGINT, quit_on_signal, p.shell.get()),
                                  g_unix_signal_add(SIGHUP, quit_on_signal, p.shell.get())};

  g_application_run(G_APPLICATION(application), 0, nullptr);
  for (guint source : signal_sources) g_source_remove(source);
  p.tray->flush();
  const bool restart = p.shell->restart_requested();
  const int status = p.failure ? p.failure : p.shell->exit_status();
  // A command may be waiting for window work on the loop that just ended.
  if (!p.bridge->stop_serving_main_context(std::chrono::milliseconds(700))) {
    // It waits for something else (a file, a device): the process ends without it.
    std::fprintf(stderr, "Vorlek: buyruq tugamadi, dastur kutmasdan yopiladi\n");
    std::fflush(nullptr);
    std::_Exit(status);
  }
  p.bridge.reset();
  p.shell->close_all();
  p.tray.reset();
  program.reset();
  g_object_unref(application);
  if (restart) restart_process();
  return status;
}

}  // namespace vorlek
