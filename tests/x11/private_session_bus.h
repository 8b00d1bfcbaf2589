#pragma once
// A private session bus for the whole test program when none is given (DBUS_SESSION_BUS_ADDRESS
// unset): without one, GLib would auto-launch a bus through X11 that outlives the tests. Must be
// set up before anything asks GLib for the session bus.
#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class PrivateSessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);  // the accessibility bridge would want a bus of its own
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    char* dir = g_dir_make_tmp("test-bus-XXXXXX", nullptr);
    if (!dir) return;
    dir_ = dir;
    g_free(dir);
    config_ = dir_ + "/bus.conf";
    std::ofstream(config_) << "<busconfig><type>session</type><listen>unix:dir=" << dir_
                           << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                              "<allow own=\"*\"/></policy></busconfig>\n";
    const std::string config_arg = "--config-file=" + config_;
    const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
    gint out_fd = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                                  &pid_, nullptr, &out_fd, nullptr, nullptr)) {
      return;
    }
    // The daemon prints its address once it listens.
    std::string address;
    char c = 0;
    while (::read(out_fd, &c, 1) == 1 && c != '\n') address += c;
    ::close(out_fd);
    if (!address.empty()) g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);  // config and socket
  }

 private:
  std::string dir_;
  std::string config_;
  GPid pid_ = 0;
};
