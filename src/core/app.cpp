/*
 * Passes diagnostic lines and page events to whichever sinks the handle holds: logging falls back
 * to standard error, while events are dropped when there is no event service.
 */
#include "core/app.h"

#include <cstdio>

namespace vorlek {

void App::log(const std::string& line) const {
  if (log_line) {
    log_line(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void App::emit(const std::string& event, const nlohmann::ordered_json& payload) const {
  // Invalid UTF-8 in the payload becomes U+FFFD; the default handler would make dump throw.
  if (events) (void)events->emit(event, payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void App::emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) const {
  if (events)
    (void)events->emit_to(label, event, payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace vorlek
