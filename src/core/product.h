#pragma once
// Fixed application configuration.
namespace vorlek {
inline constexpr const char* kProductName = "Vorlek";
/// Reverse-domain application identifier: names the bus name, config and cache folders,
/// the keyring entry and the autostart file.
inline constexpr const char* kAppId = "uz.vorlek.Vorlek";
}  // namespace vorlek
