#pragma once
// Runs page commands: one ordered queue on a dedicated thread, so file and picture work never
// freezes the UI thread that paints every web view; window work inside a command is marshalled
// to the UI thread by the shell. Background commands run on their own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/command_table.h"

namespace vorlek::linux_platform {

class BridgeHost {
 public:
  /// `reply` receives the answer envelope on the worker thread; it must post itself to the UI.
  using Reply = std::function<void(const std::string& envelope)>;

  explicit BridgeHost(const CommandTable& table);
  ~BridgeHost();
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  /// Starts answering; calls submitted before wait in order.
  void start();
  /// `body` is the call's JSON text: {"cmd": name, "args": {...}}.
  void submit(Caller caller, std::string body, Reply reply);
  /// Ends the command thread once the running command is done; queued calls are dropped. The
  /// running command may wait for the main loop, which has stopped by then, so the main context
  /// is served here meanwhile. False when the command did not end within `limit`.
  bool stop_serving_main_context(std::chrono::milliseconds limit);

  static std::string ok_envelope(const nlohmann::ordered_json& value);
  static std::string error_envelope(const std::string& text);

 private:
  struct Job {
    Caller caller;
    std::string body;
    Reply reply;
  };
  void worker();
  void execute(Job& job);

  const CommandTable& table_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool started_ = false;
  bool stopping_ = false;
  std::atomic<bool> worker_done_{false};
  std::thread thread_;
};

}  // namespace vorlek::linux_platform
