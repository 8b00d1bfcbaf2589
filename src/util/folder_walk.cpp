/*
 * Lists one folder by feeding readdir results, sorted into entry, failure or end, to walk_entries,
 * which holds the rule for when to give up.
 */
#include "util/folder_walk.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vorlek {

void walk_entries(const std::function<EntryRead(std::string& name)>& next,
                  const std::function<void(const std::string& name)>& visit) {
  bool failed_last = false;
  for (;;) {
    std::string name;
    switch (next(name)) {
      case EntryRead::End:
        return;
      case EntryRead::Unreadable:
        // Only two failures in a row end the walk; a name read in between resets the flag.
        if (failed_last) return;
        failed_last = true;
        break;
      case EntryRead::Entry:
        failed_last = false;
        visit(name);
        break;
    }
  }
}

bool for_each_folder_entry(const std::filesystem::path& folder,
                           const std::function<void(const std::filesystem::path& path)>& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return false;
  walk_entries(
      [&](std::string& name) {
        // readdir returns null both at the end and on failure, and only a changed errno tells them
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) return errno != 0 ? EntryRead::Unreadable : EntryRead::End;
        name = entry->d_name;
        return EntryRead::Entry;
      },
      [&](const std::string& name) {
        if (name != "." && name != "..") visit(folder / name);
      });
  return true;
}

}  // namespace vorlek
