/*
 * Finds a command by name and binds its arguments, returning a call that is ready but not yet run;
 * unknown names and failed binds become errors.
 */
#include "core/command_table.h"

namespace vorlek {

Result<PreparedCall> CommandTable::prepare(const std::string& name, const nlohmann::json& args,
                                           const Caller& caller) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return err(fmt::format("noma'lum buyruq: {}", name));
  auto bound = it->second.bind(args, caller);
  if (!bound) return err(bound.error());
  return PreparedCall{it->second.run_on, std::move(bound.value())};
}

}  // namespace vorlek
