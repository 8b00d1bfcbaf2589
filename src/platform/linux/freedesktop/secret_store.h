#pragma once
#include <atomic>
#include <chrono>

#include "platform/services.h"

namespace vorlek::linux_platform {

/// The upload token in the Secret Service (libsecret), keyed by the application identifier.
/// Every call runs the asynchronous API on a private main context of the calling thread with a
/// time limit, so a locked keyring that would show a prompt gives an error instead of a hang,
/// and the UI thread is never involved.
class SecretServiceStore : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout = std::chrono::seconds(5)) : timeout_(timeout) {}
  Result<std::optional<std::string>> lookup() override;
  Status store(const std::string& secret) override;
  Status clear() override;

 private:
  Result<std::optional<std::string>> lookup_once();
  Status store_once(const std::string& secret);
  Status clear_once();
  std::chrono::milliseconds timeout_;
  // After a lookup ran out of time (a locked keyring waiting on a prompt), further lookups fail
  // at once for a while instead of stalling every settings read again.
  std::atomic<int64_t> lookups_blocked_until_ms_{0};
};

}  // namespace vorlek::linux_platform
