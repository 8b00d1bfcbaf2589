#pragma once
// The command table: name → typed argument reader → handler → where it runs.
// Arguments are read and converted before a handler runs, so an unknown name or a bad argument
// rejects the call with no side effects. Handlers return their answer or an error text.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/json_read.h"
#include "util/result.h"

namespace vorlek {

using Answer = Result<nlohmann::ordered_json>;

/// Who called: the label of the window whose page sent the command, and that page's document
/// ("settings.html"; empty when the call did not come from a page).
struct Caller {
  Caller(std::string label = {}, std::string page = {}) : label(std::move(label)), page(std::move(page)) {}
  std::string label;
  std::string page;
};

/// Commands run one at a time in arrival order; a background command (an upload) runs beside them.
enum class RunOn { Queue, Background };

/// Converts one JSON argument value; the error is the detail after "noto'g'ri argument …: ".
template <typename T>
struct ArgReader;

template <>
struct ArgReader<std::string> {
  static Result<std::string> read(const nlohmann::json& v) {
    if (!v.is_string()) return err("matn kutilgan");
    return v.get<std::string>();
  }
};
template <>
struct ArgReader<double> {
  static Result<double> read(const nlohmann::json& v) {
    if (!v.is_number()) return err("son kutilgan");
    return v.get<double>();
  }
};
template <>
struct ArgReader<uint32_t> {
  static Result<uint32_t> read(const nlohmann::json& v) {
    auto n = as_u32(v);
    if (!n) return err("0 dan 4294967295 gacha butun son kutilgan");
    return *n;
  }
};

struct PreparedCall {
  RunOn run_on = RunOn::Queue;
  std::function<Answer()> run;
};

class CommandTable {
 public:
  /// Registers `name` with argument keys `keys` of types Args...; `fn(caller, args...)` answers.
  template <typename... Args, typename F>
  void add(std::string name, std::array<const char*, sizeof...(Args)> keys, F fn, RunOn where = RunOn::Queue) {
    auto bind = [name, keys, fn](const nlohmann::json& args, const Caller& caller) -> Result<std::function<Answer()>> {
      return bind_args<Args...>(name, keys, args, caller, fn, std::index_sequence_for<Args...>{});
    };
    entries_[std::move(name)] = Entry{where, std::move(bind)};
  }

  /// Looks the command up and reads its arguments; the answer runs the command.
  Result<PreparedCall> prepare(const std::string& name, const nlohmann::json& args, const Caller& caller) const;
  bool has(const std::string& name) const { return entries_.count(name) != 0; }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    RunOn run_on;
    std::function<Result<std::function<Answer()>>(const nlohmann::json&, const Caller&)> bind;
  };

  template <typename... Args, typename F, size_t... I>
  static Result<std::function<Answer()>> bind_args(const std::string& name,
                                                   const std::array<const char*, sizeof...(Args)>& keys,
                                                   const nlohmann::json& args, const Caller& caller, const F& fn,
                                                   std::index_sequence<I...>) {
    std::string error;
    std::tuple<std::optional<Args>...> values;
    auto read_one = [&](auto index_constant) {
      constexpr size_t i = decltype(index_constant)::value;
      if (!error.empty()) return;
      using T = std::tuple_element_t<i, std::tuple<Args...>>;
      const char* key = keys[i];
      auto it = args.is_object() ? args.find(key) : args.end();
      if (!args.is_object() || it == args.end()) {
        error = fmt::format("noto'g'ri argument `{}` (`{}` buyrug'i): `{}` kaliti yo'q", key, name, key);
        return;
      }
      auto r = ArgReader<T>::read(*it);
      if (!r) {
        error = fmt::format("noto'g'ri argument `{}` (`{}` buyrug'i): {}", key, name, r.error());
        return;
      }
      std::get<i>(values) = std::move(r.value());
    };
    (read_one(std::integral_constant<size_t, I>{}), ...);
    (void)read_one;
    if (!error.empty()) return err(error);
    return std::function<Answer()>([fn, caller, values = std::move(values)]() mutable -> Answer {
      return fn(caller, std::move(*std::get<I>(values))...);
    });
  }

  std::map<std::string, Entry> entries_;
};

}  // namespace vorlek
