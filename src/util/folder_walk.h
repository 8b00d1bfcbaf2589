#pragma once
// Walking the entries of one folder (not its subfolders) so that one entry the system cannot
// read does not hide the ones after it.
#include <filesystem>
#include <functional>
#include <string>

namespace vorlek {

enum class EntryRead { Entry, Unreadable, End };

/// The walk itself: `next` reads one entry name (or reports it unreadable, or the end) and
/// `visit` receives each name read. An unreadable entry is skipped and the walk goes on; when
/// reading fails again at once the folder no longer moves past it, and the walk ends there.
void walk_entries(const std::function<EntryRead(std::string& name)>& next,
                  const std::function<void(const std::string& name)>& visit);

/// Calls `visit` with the path (folder joined with the name) of every entry but "." and "..".
/// False when the folder cannot be opened.
bool for_each_folder_entry(const std::filesystem::path& folder,
                           const std::function<void(const std::filesystem::path& path)>& visit);

}  // namespace vorlek
