#pragma once
// The application handle: the platform services and the shared state, handed to every command,
// the set-up step and the background work. Services are owned elsewhere (by the platform layer
// in the program, by the test in unit tests); a service not present is null.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>

#include <nlohmann/json.hpp>

#include "core/shared_state.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/window_shell.h"

namespace vorlek {

class HotkeyService;
class ScreenService;
class WindowListService;
class Clipboard;
class ImageDecoder;
class TrayService;
class HttpService;
class OcrEngineFactory;

/// Screen-recording permission. X11 has no such gate: without a service every check passes.
class ScreenPermission {
 public:
  virtual ~ScreenPermission() = default;
  virtual bool preflight() = 0;
  virtual bool request() = 0;
};

struct App {
  WindowShell* shell = nullptr;
  EventSink* events = nullptr;
  AppPaths paths;
  CredentialStore* credentials = nullptr;
  AutostartService* autostart = nullptr;
  HotkeyService* hotkeys = nullptr;
  ScreenService* screen = nullptr;
  WindowListService* window_list = nullptr;
  Clipboard* clipboard = nullptr;
  ImageDecoder* image_decoder = nullptr;
  ScreenPermission* screen_permission = nullptr;
  TrayService* tray = nullptr;
  HttpService* http = nullptr;
  OcrEngineFactory* ocr = nullptr;
  /// Where the text recognition models are when the resource directory has none: the build's
  /// own model folder.
  std::filesystem::path ocr_model_fallback_dir;
  /// The 32 × 32 application icon (the tray shows it).
  RgbaImage app_icon;

  // Shared state, registered in this order.
  CaptureStore capture_store;
  HiddenForCapture hidden_for_capture;
  EditorStore editor_store;
  PinStore pin_store;
  HotkeyStatusStore hotkey_status;

  /// Fixed pauses of the capture flow (tests make them instant).
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  /// Starts detached background work (capture threads); tests may run it inline.
  std::function<void(std::function<void()>)> spawn = [](std::function<void()> work) {
    std::thread(std::move(work)).detach();
  };

  /// One diagnostic line on the standard error stream (tests capture it).
  std::function<void(const std::string&)> log_line;

  void log(const std::string& line) const;
  /// Emits to every window; a failure to deliver is ignored, as by every emitter.
  void emit(const std::string& event, const nlohmann::ordered_json& payload = nullptr) const;
  void emit_to(const std::string& label, const std::string& event,
               const nlohmann::ordered_json& payload = nullptr) const;
};

}  // namespace vorlek
