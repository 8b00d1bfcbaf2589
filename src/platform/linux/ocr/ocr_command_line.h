#pragma once
// `vorlek --ocr FILE`: prints the text of a picture file without starting the interface.
#include <string>

namespace vorlek::linux_platform {

/// Recognises the text of `file` (any format the editor opens) with the program's own engine and
/// models. The text goes to standard output, an error to standard error. Needs no display and
/// touches no running instance. Answers the exit status: 0, or 1 after an error.
int run_ocr_from_command_line(const std::string& file);

}  // namespace vorlek::linux_platform
