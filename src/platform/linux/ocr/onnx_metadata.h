#pragma once
// Reads the metadata entries (key → value) of an ONNX model file from its bytes. Only the
// top level of the protobuf message is walked; the graph is skipped, not parsed.
#include <cstddef>
#include <map>
#include <string>

#include "util/result.h"

namespace vorlek::linux_platform {

Result<std::map<std::string, std::string>> onnx_metadata(const char* data, size_t size);

}  // namespace vorlek::linux_platform
