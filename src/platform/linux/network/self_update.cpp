/*
 * Finds a newer release and installs it over a per-user installation. A check stores its offer
 * under a mutex; a later install copies that offer, downloads the package and passes the bytes on.
 * The package is unpacked in a staging folder inside the prefix, its binary is asked for its
 * version, and the files are then renamed into place with the binary last. Installations at /usr
 * or in folders the user cannot write are refused.
 */
#include "platform/linux/network/self_update.h"

#include <unistd.h>

#include <cstdlib>

#include <glib.h>

#include <fmt/format.h>

#include "util/files.h"
#include "vorlek_version.h"

namespace vorlek::linux_platform {

namespace fs = std::filesystem;

const char* const kSystemInstallText =
    "Vorlek tizim paketi sifatida o'rnatilgan: uni paket boshqaruvchisi orqali yangilang (masalan, apt)";

namespace {

// Runs a program (no shell) and returns its standard output; fails on a non-zero exit.
Result<std::string> run_program(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in argv, which must outlive the call; the list ends with the
  // null that exec-style functions require.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gchar* out = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &errors,
                                &status, &error);
  // Both buffers can be null when the program never started, so they are copied through a check
  // and then freed once for all paths.
  std::string output = out ? out : "";
  std::string diagnostics = errors ? errors : "";
  g_free(out);
  g_free(errors);
  if (!ran) {
    std::string why = error ? error->message : argv[0];
    if (error) g_error_free(error);
    return err(why);
  }
  // False for a non-zero exit and also for a program ended by a signal. The program's own error
  // output is preferred as the explanation.
  if (!g_spawn_check_wait_status(status, nullptr))
    return err(fmt::format("{}: {}", argv[0], diagnostics.empty() ? "xato bilan tugadi" : diagnostics));
  return output;
}

bool is_system_installation(const fs::path& prefix, const fs::path& bin_dir) {
  if (prefix == "/usr") return true;  // the package's place, even for a user allowed to write it
  // Both folders must be writable: bin for the binary and its saved copy, the prefix for the
  // staging folder. A folder that does not exist counts as a system installation as well.
  return ::access(bin_dir.c_str(), W_OK) != 0 || ::access(prefix.c_str(), W_OK) != 0;
}

// Replaces `dest` by `source` with one rename; keeps the old binary as a hard link for rollback.
Status switch_in(const fs::path& source, const fs::path& dest, bool keep_previous) {
  std::error_code ec;
  fs::create_directories(dest.parent_path(), ec);
  if (ec) return err(fmt::format("papka yaratish: {}", ec.message()));
  if (keep_previous && fs::exists(dest)) {
    const fs::path previous = dest.string() + ".previous";
    // link() fails if its target exists, so the copy saved by an earlier update has to go first.
    fs::remove(previous, ec);
    // A hard link saves the old binary without moving it, so `dest` exists throughout. Where the
    // link cannot be made, a full copy takes its place.
    if (::link(dest.c_str(), previous.c_str()) != 0) {
      fs::copy_file(dest, previous, fs::copy_options::overwrite_existing, ec);
      if (ec) return err(fmt::format("oldingi versiyani saqlash: {}", ec.message()));
    }
  }
  // The rename swaps the directory entry in one step. A process still running the old binary keeps
  // its old file, which writing into `dest` would not allow.
  fs::rename(source, dest, ec);
  if (ec) return err(fmt::format("almashtirish {}: {}", dest.string(), ec.message()));
  return {};
}

}  // namespace

// Does no signature check of its own: the caller must pass bytes that are already verified. The
// installation is not changed until the package's layout and version have been accepted.
Status install_update_package(const std::vector<uint8_t>& verified_package, const std::string& expected_version,
                              const std::string& running_version, const fs::path& exe) {
  const fs::path bin_dir = exe.parent_path();
  const fs::path prefix = bin_dir.parent_path();
  if (bin_dir.filename() != "bin" || is_system_installation(prefix, bin_dir)) return err(kSystemInstallText);

  // Unpacked beside the installation, on the same file system, so every switch is a rename.
  const fs::path staging = prefix / ".vorlek-update";
  std::error_code ec;
  // Clears what an interrupted earlier run may have left behind, so old files cannot mix with the
  // new tree.
  fs::remove_all(staging, ec);
  // Removes the staging folder on every return below, whether the update succeeded or not.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{staging};
  const fs::path tree = staging / "tree";
  fs::create_directories(tree, ec);
  if (ec) return err(fmt::format("vaqtinchalik papka: {}", ec.message()));
  const fs::path archive = staging / "package.tar.gz";
  if (auto st = write_file_atomic(archive, std::string_view(reinterpret_cast<const char*>(verified_package.data()),
                                                            verified_package.size()));
      !st)
    return err(fmt::format("paketni yozish: {}", st.error()));
  if (auto st = run_program({"tar", "-xzf", archive.string(), "-C", tree.string(), "--no-same-owner"}); !st)
    return err(fmt::format("paketni ochish: {}", st.error()));

  fs::path top;
  for (const auto& entry : fs::directory_iterator(tree, ec)) {
    // The archive must hold exactly one folder at its top level; a second entry or a loose file is
    // refused.
    if (!top.empty() || !entry.is_directory()) return err("paket tuzilishi noto'g'ri");
    top = entry.path();
  }
  const fs::path new_exe = top / "bin" / "vorlek";
  if (top.empty() || !fs::is_regular_file(new_exe)) return err("paketda bin/vorlek yo'q");

  // The signed package's own binary says which version it is.
  auto said = run_program({new_exe.string(), "--version"});
  if (!said) return err(fmt::format("yangi versiyani tekshirish: {}", said.error()));
  // Keeps the first line only: "Vorlek 1.4.0\n" gives "Vorlek 1.4.0". Without a line break, find
  // returns npos and the whole output is kept.
  const std::string inside = said->substr(0, said->find('\n'));
  if (inside != "Vorlek " + expected_version)
    return err(fmt::format("paketdagi versiya ({}) manifestdagiga ({}) mos emas", inside, expected_version));
  auto offered = parse_semver(expected_version);
  auto running = parse_semver(running_version);
  // The offer must be strictly newer: with 1.4.0 running, both 1.4.0 and 1.3.9 are refused. A
  // version that does not parse is refused too.
  if (!offered || !running || compare_semver(*offered, *running) <= 0)
    return err(fmt::format("paketdagi versiya {} joriy {} dan yangi emas", expected_version, running_version));

  // Everything but the binary first; the binary last, so a failure before it leaves the old one.
  for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return err(fmt::format("paketni o'qish: {}", ec.message()));
    // Directories are skipped because switch_in creates the parents it needs.
    if (!it->is_regular_file() || it->path() == new_exe) continue;
    // The path below `top` is kept: top/share/vorlek/a lands at prefix/share/vorlek/a.
    if (auto st = switch_in(it->path(), prefix / fs::relative(it->path(), top), false); !st) return st;
  }
  // The target is `exe` itself, so a binary installed under another file name is replaced under
  // that name.
  return switch_in(new_exe, exe, true);
}

SelfUpdater::SelfUpdater(UpdaterConfig config, Downloader& downloader, std::string running_version, fs::path exe)
    : config_(std::move(config)), downloader_(downloader), running_version_(std::move(running_version)), exe_(std::move(exe)) {}

// The lock is taken after the network request, so a slow server does not block install(). A failed
// check, or one that finds nothing newer, clears the offer remembered before.
Result<std::optional<UpdateOffer>> SelfUpdater::check() {
  auto offer = check_for_update(downloader_, config_, running_version_);
  std::lock_guard lock(mutex_);
  offer_ = offer ? *offer : std::nullopt;
  return offer;
}

Status SelfUpdater::install() {
  std::optional<UpdateOffer> offer;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy, so the download runs without the lock and a check made meanwhile cannot
    // change the offer being installed.
    offer = offer_;
  }
  if (!offer) return err("o'rnatiladigan yangilanish yo'q");
  // A system installation is never touched, not even downloaded for.
  if (is_system_installation(exe_.parent_path().parent_path(), exe_.parent_path())) return err(kSystemInstallText);
  auto package = download_verified_package(downloader_, config_, *offer);
  if (!package) return err(package.error());
  return install_update_package(*package, offer->version, running_version_, exe_);
}

// Each variable replaces only its own setting, and only in builds where the flag is on; an unset
// one leaves the built-in value.
UpdaterConfig build_updater_config() {
  UpdaterConfig config{kUpdateBaseUrl, kUpdatePublicKey};
  if (kUpdaterReadsEnvironment) {
    if (const char* url = std::getenv("VORLEK_UPDATE_URL")) config.base_url = url;
    if (const char* key = std::getenv("VORLEK_UPDATE_PUBKEY")) config.public_key = key;
  }
  return config;
}

}  // namespace vorlek::linux_platform
