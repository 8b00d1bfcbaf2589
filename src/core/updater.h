#pragma once
// The updater's logic: the manifest on the update server, version comparison, and a package
// that is only ever handed on after its signature verified with the built-in key.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "util/result.h"

namespace vorlek {

inline constexpr const char* kManifestPath = "/vorlek/latest.json";
inline constexpr const char* kUpdatePlatform = "linux-x86_64";
inline constexpr size_t kManifestMaxBytes = 64 * 1024;
inline constexpr size_t kPackageMaxBytes = 200 * 1024 * 1024;
inline constexpr std::chrono::seconds kManifestTimeout{15};
inline constexpr std::chrono::seconds kPackageTimeout{300};

struct UpdaterConfig {
  std::string base_url;    // the update server; empty: none configured
  std::string public_key;  // minisign public key
};

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string url;        // the .tar.gz package
  std::string signature;  // the package's detached minisign signature (the .minisig text)
};

struct SemVer {
  int major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty for a release
};
Result<SemVer> parse_semver(const std::string& text);
/// <0, 0, >0 as `a` is older than, equal to or newer than `b` (pre-releases before releases).
int compare_semver(const SemVer& a, const SemVer& b);

/// https only; plain http only to this machine (a test server on loopback).
Status check_update_url(const std::string& url);

Result<UpdateOffer> parse_update_manifest(const std::string& text);

/// The newer version the server offers, nothing when it offers the same or an older one.
Result<std::optional<UpdateOffer>> check_for_update(Downloader& downloader, const UpdaterConfig& config,
                                                    const std::string& running_version);

/// Downloads the offer's package and returns its bytes only when its signature verifies with
/// the configured key.
Result<std::vector<uint8_t>> download_verified_package(Downloader& downloader, const UpdaterConfig& config,
                                                       const UpdateOffer& offer);

}  // namespace vorlek
