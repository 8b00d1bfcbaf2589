/*
 * Turns launch arguments into one request or an immediate exit, and packs requests as text for an
 * instance that is already running. Parsing walks the arguments once, accepts a single action,
 * checks its value and makes file paths absolute; the first problem ends it with a LaunchExit.
 * encode_launch_request and decode_launch_request must agree on the layout of word, newline and
 * argument, and decoding repeats the mode and absolute-path checks because it has only the message
 * to go by.
 */
#include "core/command_line.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/product.h"
#include "vorlek_version.h"

namespace vorlek {

namespace {

constexpr const char* kModes[] = {"region", "window", "fullscreen", "last"};

LaunchExit usage_error(std::string text) {
  return LaunchExit{2, "", fmt::format("vorlek: {}\nYordam uchun: vorlek --help\n", text)};
}

std::string absolute_path(const std::string& path, const std::string& working_dir) {
  std::filesystem::path p(path);
  // With working_dir "/home/u" and path "../a.png", the join gives "/home/u/../a.png" and
  // normalising gives "/home/a.png". This works on the text alone, so symbolic links stay
  // unresolved. An empty working_dir leaves a relative path relative.
  if (p.is_relative() && !working_dir.empty()) p = std::filesystem::path(working_dir) / p;
  return p.lexically_normal().string();
}

bool is_mode(const std::string& value) {
  for (const char* m : kModes)
    if (value == m) return true;
  return false;
}

}  // namespace

std::string version_text() { return fmt::format("{} {}\n", kProductName, kVersionText); }

std::string help_text() {
  return "Foydalanish: vorlek [PARAMETR]\n"
         "\n"
         "Parametrsiz: dasturni ishga tushiradi yoki ishlab turgan nusxaning oynasini ko'rsatadi.\n"
         "\n"
         "  --capture region|window|fullscreen|last\n"
         "                  ekranni oladi: hudud, oyna, to'liq ekran yoki oxirgi hudud\n"
         "  --open FAYL     rasmni muharrirda ochadi\n"
         "  --ocr FAYL      rasmdagi matnni standart chiqishga yozadi\n"
         "  --version       versiyani ko'rsatadi\n"
         "  --help          shu yordamni ko'rsatadi\n"
         "\n"
         "Dastur ishlab turgan bo'lsa, amalni o'sha nusxa bajaradi va buyruq darhol qaytadi.\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const CommandLineFiles& files) {
  std::optional<LaunchRequest> request;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    if (name.rfind("--", 0) == 0) {
      // Splits at the first '=' only, so "--open=a=b.png" yields "--open" and "a=b.png". "--open="
      // yields an empty value, which is refused below.
      if (const auto eq = name.find('='); eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name.resize(eq);
      }
    }

    LaunchAction action;
    bool takes_value = false;
    if (name == "--capture") {
      action = LaunchAction::Capture;
      takes_value = true;
    } else if (name == "--open") {
      action = LaunchAction::Open;
      takes_value = true;
    } else if (name == "--ocr") {
      action = LaunchAction::Ocr;
      takes_value = true;
    } else if (name == "--version") {
      action = LaunchAction::Version;
    } else if (name == "--help" || name == "-h") {
      action = LaunchAction::Help;
    } else if (name.rfind('-', 0) == 0) {
      return usage_error(fmt::format("noma'lum parametr: {}", args[i]));
    } else {
      return usage_error(fmt::format("ortiqcha argument: {}", args[i]));
    }

    // request is set only once an option has passed its checks, so a second option fails here,
    // even a repeat of the same one.
    if (request) return usage_error(fmt::format("bir vaqtda bitta amal beriladi: {}", name));
    if (!takes_value && inline_value) return usage_error(fmt::format("{} qiymat olmaydi", name));

    std::string value;
    if (takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // Moving i past the value keeps the loop from reading it as an option; "--open --help"
        // therefore looks for a file named "--help".
        value = args[++i];
      } else {
        return usage_error(fmt::format("{} uchun qiymat kerak", name));
      }
      if (value.empty()) return usage_error(fmt::format("{} uchun qiymat kerak", name));
    }

    if (action == LaunchAction::Capture && !is_mode(value))
      return usage_error(fmt::format("noma'lum rejim: {} (region, window, fullscreen yoki last)", value));
    if (action == LaunchAction::Open || action == LaunchAction::Ocr) {
      value = absolute_path(value, files.working_dir);
      // An unset is_file counts as not found, since calling an empty std::function would throw.
      if (!files.is_file || !files.is_file(value))
        return LaunchExit{1, "", fmt::format("vorlek: fayl topilmadi: {}\n", value)};
    }
    request = LaunchRequest{action, std::move(value)};
  }
  // No arguments at all means a plain start: the default request is Show with an empty argument.
  if (!request) return LaunchRequest{};
  return *request;
}

bool needs_instance(const LaunchRequest& request) {
  return request.action == LaunchAction::Show || request.action == LaunchAction::Capture ||
         request.action == LaunchAction::Open;
}

// One word, then a newline and the argument (which may itself hold any character).
std::string encode_launch_request(const LaunchRequest& request) {
  switch (request.action) {
    case LaunchAction::Capture: return "capture\n" + request.argument;
    case LaunchAction::Open: return "open\n" + request.argument;
    // Ocr, Version and Help would also land here; needs_instance is false for them.
    default: return "show\n";
  }
}

std::optional<LaunchRequest> decode_launch_request(std::string_view message) {
  const auto newline = message.find('\n');
  const std::string_view word = message.substr(0, newline);
  // Without a newline, newline + 1 would wrap from npos to 0 and copy the whole message as the
  // argument.
  const std::string argument(newline == std::string_view::npos ? std::string_view{} : message.substr(newline + 1));
  if (word == "show") return LaunchRequest{LaunchAction::Show, ""};
  if (word == "capture" && is_mode(argument)) return LaunchRequest{LaunchAction::Capture, argument};
  if (word == "open" && !argument.empty() && std::filesystem::path(argument).is_absolute())
    return LaunchRequest{LaunchAction::Open, argument};
  return std::nullopt;
}

}  // namespace vorlek
