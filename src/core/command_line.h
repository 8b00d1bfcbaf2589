#pragma once
// The program's command line: what a launch asks for, and the message that carries a request to
// an instance that is already running.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlek {

enum class LaunchAction {
  Show,     // no option: start, or bring the running instance's main window back
  Capture,  // argument: "region", "window", "fullscreen" or "last"
  Open,     // argument: absolute path of a picture for the editor
  Ocr,      // argument: absolute path of a picture whose text goes to standard output
  Version,
  Help,
};

struct LaunchRequest {
  LaunchAction action = LaunchAction::Show;
  std::string argument;
  bool operator==(const LaunchRequest&) const = default;
};

/// A launch that ends at once: its exit status and what it prints.
struct LaunchExit {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
  bool operator==(const LaunchExit&) const = default;
};

using ParsedCommandLine = std::variant<LaunchRequest, LaunchExit>;

/// What the parser may ask about files: the launch's working folder (relative paths are resolved
/// against it, since a running instance has its own) and whether a path names a readable file.
struct CommandLineFiles {
  std::string working_dir;
  std::function<bool(const std::string& absolute_path)> is_file;
};

/// `args` excludes the program name. Unknown options and malformed values end with status 2, a
/// missing file with status 1; --version and --help become requests so the caller prints them.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const CommandLineFiles& files);

std::string version_text();
std::string help_text();

/// True for the requests a running instance carries out (the rest never need a display).
bool needs_instance(const LaunchRequest& request);

/// The request as one message for the running instance, and back. Unknown or malformed
/// messages decode to nothing.
std::string encode_launch_request(const LaunchRequest& request);
std::optional<LaunchRequest> decode_launch_request(std::string_view message);

}  // namespace vorlek
