// The upload token in a real Secret Service: a throw-away gnome-keyring on the test bus.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/settings.h"
#include "platform/linux/freedesktop/secret_store.h"
#include "util/files.h"

namespace {

// Asks the bus daemon who owns the name, which doesn't start the service by itself. A missing bus
// or a failed call counts as no.
bool secrets_on_bus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

class ThrowAwayKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the tests away from a keyring already in use. TearDown still runs after a skip, and
    // the zero pid_ and empty home_ leave it nothing to do.
    if (secrets_on_bus()) GTEST_SKIP() << "a Secret Service already runs on this bus";
    char* dir = g_dir_make_tmp("keyring-XXXXXX", nullptr);
    home_ = dir;
    g_free(dir);
    // A copy of the environment: only the daemon sees the changed directories, the test process
    // keeps its own.
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", home_.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", (home_ + "/data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", home_.c_str(), TRUE);
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    gint in_fd = -1;
    const gboolean spawned = g_spawn_async_with_pipes(
        nullptr, const_cast<char**>(argv), env,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                    G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &pid_, &in_fd, nullptr, nullptr, nullptr);
    g_strfreev(env);
    ASSERT_TRUE(spawned) << "gnome-keyring-daemon";
    // With --unlock the daemon reads the password from its standard input up to the end, so the
    // pipe must be closed after writing.
    ASSERT_EQ(::write(in_fd, "test", 4), 4);
    ::close(in_fd);
    // Polls for about 5 seconds at most (100 * 50 ms, plus the calls), as the daemon claims its
    // name some time after the spawn.
    for (int i = 0; i < 100 && !secrets_on_bus(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(secrets_on_bus()) << "the keyring did not come up";
  }
  void TearDown() override {
    // Guards against kill(0), which would signal the test's own process group. The child has to be
    // reaped here because of G_SPAWN_DO_NOT_REAP_CHILD, and it must be gone before its directory
    // is removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  std::string home_;
  GPid pid_ = 0;
};

}  // namespace

TEST_F(ThrowAwayKeyring, StoreLookupClear) {
  vorlek::linux_platform::SecretServiceStore store;
  ASSERT_TRUE(store.store("token-1").ok());
  auto found = store.lookup();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found->value_or(""), "token-1");
  ASSERT_TRUE(store.clear().ok());
  // After clear, a lookup still succeeds but holds no value: "no token" is kept apart from an
  // error.
  found = store.lookup();
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(found->has_value());
}

TEST_F(ThrowAwayKeyring, SavedTokenIsInTheKeyringAndNotInTheFile) {
  vorlek::linux_platform::SecretServiceStore store;
  vorlek::App app;
  app.credentials = &store;
  app.paths.config_dir = std::filesystem::path(home_) / "config";
  app.paths.home_dir = home_;
  vorlek::Settings s = vorlek::load_settings(app);
  s.server_token = "s3cret-upload-token";
  auto saved = vorlek::persist_settings(app, s);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto text = *vorlek::read_text_file(vorlek::settings_path(app));
  // Neither the value nor its key may reach the file. The reload below then shows that the token
  // comes back from the keyring.
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("server_token"), std::string::npos);
  EXPECT_EQ(vorlek::load_settings(app).server_token, "s3cret-upload-token");
  ASSERT_TRUE(store.clear().ok());
}
