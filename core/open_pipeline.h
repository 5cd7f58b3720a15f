// The open pipeline: detection in a fixed order, then the format's reading
// roles, filling a Measurement with the range asked for or with every range.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/measurement.h"
#include "core/outcome.h"

namespace talvor {

// Range number that asks for every range of the file.
inline constexpr int32_t kAllRanges = 0;

struct OpenRequest {
  // The file; for bytes in memory, the name that messages give them.
  std::string path;
  // 1-based range, or kAllRanges.
  int32_t range = 1;
  // Called with the path once a format has claimed it, before its headers
  // are read: lets the tests change the file under the reader.
  std::function<void(const std::string& path)> after_detection;
  // Bytes to read instead of the file at path; they outlive the open.
  std::optional<std::span<const unsigned char>> memory = std::nullopt;
};

struct OpenResult {
  Measurement measurement;
  SourceFormat format = SourceFormat::None;
  Outcome outcome;
};

OpenResult RunOpenPipeline(const OpenRequest& request, const std::vector<const FormatCodec*>& candidates);

// Values a file may claim beyond what it can hold, for readers that do not
// tell how many they found: as many again as the file can hold, and at least
// this many. A larger claim is a damaged header.
inline constexpr int64_t kZeroFillAllowance = 1 << 16;

}  // namespace talvor
