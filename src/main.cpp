#include <cstring>
#include <string>

#include "platform/linux/linux_app.h"
#include "platform/linux/ocr_command_line.h"

int main(int argc, char** argv) {
  // Text recognition of a file runs before anything touches GTK, the display or another instance.
  if (argc == 3 && std::strcmp(argv[1], "--ocr") == 0)
    return vorlek::linux_platform::run_ocr_from_command_line(argv[2]);
  return vorlek::run();
}
