/*
 * Carries a page's JSON call to its command and back: submit queues a job, worker takes jobs off
 * one at a time, and execute checks size, shape and name before running the command and replying.
 * The mutex guards the queue and the start and stop flags, while worker_done_ is atomic because
 * the shutdown loop polls it without the lock. A refused or throwing call still gets an answer, as
 * an error envelope.
 */
#include "platform/linux/shell/bridge_host.h"

#include <exception>

#include <glib.h>

#include <fmt/format.h>

#include "util/picture_limits.h"

namespace vorlek::linux_platform {

BridgeHost::BridgeHost(const CommandTable& table) : table_(table) {}

BridgeHost::~BridgeHost() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BridgeHost::start() {
  std::lock_guard lock(mutex_);
  // Assigning over a joinable std::thread terminates the program, so a second start must do
  // nothing.
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { worker(); });
}

bool BridgeHost::stop_serving_main_context(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The reply functions of dropped jobs are destroyed without being called.
    jobs_.clear();
  }
  wake_.notify_all();
  if (!thread_.joinable()) return true;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!worker_done_) {
    if (std::chrono::steady_clock::now() >= end) return false;
    // Short waits, so the end of the command is seen without a wake-up from its thread.
    GSource* tick = g_timeout_source_new(5);
    g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // The iteration may have returned for some other source, leaving this one attached; without
    // the destroy, unused ticks would pile up in the main context.
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  thread_.join();
  return true;
}

void BridgeHost::submit(Caller caller, std::string body, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(caller), std::move(body), std::move(reply)});
  }
  wake_.notify_one();
}

std::string BridgeHost::ok_envelope(const nlohmann::ordered_json& value) {
  // The value 5 gives {"ok":true,"value":5}. Invalid UTF-8 is replaced rather than thrown on,
  // which matters because error_envelope also runs inside catch blocks.
  return R"({"ok":true,"value":)" + value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
         "}";
}

std::string BridgeHost::error_envelope(const std::string& text) {
  nlohmann::ordered_json j;
  j["ok"] = false;
  j["error"] = text;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void BridgeHost::worker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping is tested before the queue, so jobs still waiting are not run.
      if (stopping_) {
        worker_done_ = true;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs outside the lock, so submit never waits for a command to finish.
    execute(job);
  }
}

namespace {
std::string run_safely(const std::function<Answer()>& run) {
  // A command must answer even when something inside it throws.
  try {
    auto answer = run();
    if (!answer) return BridgeHost::error_envelope(answer.error());
    return BridgeHost::ok_envelope(*answer);
  } catch (const std::exception& e) {
    return BridgeHost::error_envelope(std::string("bridge xato: ") + e.what());
  } catch (...) {
    return BridgeHost::error_envelope("bridge xato: noma'lum nosozlik");
  }
}
}  // namespace

void BridgeHost::execute(Job& job) {
  // The largest argument any command takes is one picture payload; a bigger call is refused
  // before parsing, which would hold it several times over.
  constexpr size_t kMaxCallBytes = kMaxPayloadChars + (1u << 20);
  if (job.body.size() > kMaxCallBytes) {
    job.reply(error_envelope(fmt::format("bridge: chaqiruv juda katta: {} bayt (ko'pi bilan {} bayt)",
                                         job.body.size(), kMaxCallBytes)));
    return;
  }
  nlohmann::json call;
  try {
    call = nlohmann::json::parse(job.body);
  } catch (const std::exception& e) {
    job.reply(error_envelope(std::string("bridge: chaqiruv buzilgan: ") + e.what()));
    return;
  }
  const auto cmd = call.find("cmd");
  // On a non-object such as [1], find gives end(), so it is refused here just like {"cmd":5}.
  if (!call.is_object() || cmd == call.end() || !cmd->is_string()) {
    job.reply(error_envelope("bridge: chaqiruvda buyruq nomi yo'q"));
    return;
  }
  static const nlohmann::json kNoArgs = nlohmann::json::object();
  const auto args = call.find("args");
  auto prepared = table_.prepare(cmd->get<std::string>(), args == call.end() ? kNoArgs : *args, job.caller);
  if (!prepared) {
    job.reply(error_envelope(prepared.error()));
    return;
  }
  if (prepared->run_on == RunOn::Background) {
    // The thread takes run and reply by move because job dies when execute returns. The worker
    // goes straight on, so a later call may be answered first.
    std::thread([run = std::move(prepared->run), reply = std::move(job.reply)] { reply(run_safely(run)); }).detach();
    return;
  }
  job.reply(run_safely(prepared->run));
}

}  // namespace vorlek::linux_platform
