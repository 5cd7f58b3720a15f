// Small STOE RAW and Philips RD files built from their layout tables, for
// the tests and the fuzzers' seed maker (free of the test framework).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture_bytes.h"

namespace talvor::test {

struct StoeRange {
  std::string start_time = "22-Sep-20 17:18";
  float begin_2theta = 10.0f, begin_omega = 5.0f;
  float step_2theta = 0.015f, step_omega = 0.0075f;
  float step_time = 352.0f;
  float count_factor = 0.0f;
  bool short_data = false;
  std::vector<int32_t> counts = {4213, 4179, 4109};
};

struct StoeLayout {
  std::string ident = "RAW_1.06";
  std::string title = "Fixture title";
  int16_t anode = 3;  // Cu
  int16_t scan_type = 3;
  int16_t ranges_done = -1;  // -1: the number of ranges below
  std::vector<StoeRange> ranges = {StoeRange{}};
};

// Each range: a header record, then its counts from the next record on.
inline std::string BuildStoe(const StoeLayout& layout) {
  constexpr std::size_t kRecord = 512;
  Bytes b(kRecord);
  b.PutText(0, layout.ident).PutText(16, "21-Sep-20 09:00").PutText(32, layout.title).PutText(112, "user text");
  b.Put<int16_t>(310, layout.anode).Put<int16_t>(318, 40).Put<int16_t>(320, 30);
  b.Put<float>(322, 1.5406f).Put<float>(326, 1.54439f).Put<int16_t>(360, layout.scan_type);
  const int16_t done = layout.ranges_done >= 0 ? layout.ranges_done : static_cast<int16_t>(layout.ranges.size());
  b.Put<int16_t>(376, done).Put<int16_t>(378, done);
  std::size_t record = 2;
  for (std::size_t k = 0; k < layout.ranges.size() && k < 8; ++k) {
    const StoeRange& r = layout.ranges[k];
    const std::size_t at = (record - 1) * kRecord;
    b.Put<int16_t>(480 + 2 * k, static_cast<int16_t>(record));
    b.PutText(at, r.start_time).Put<int16_t>(at + 34, static_cast<int16_t>(r.counts.size()));
    b.Put<int16_t>(at + 38, r.short_data ? 1 : 0).Put<float>(at + 40, r.count_factor);
    b.Put<float>(at + 44, r.begin_2theta).Put<float>(at + 48, r.begin_omega);
    b.Put<float>(at + 60, r.step_2theta).Put<float>(at + 64, r.step_omega).Put<float>(at + 68, r.step_time);
    b.Put<float>(at + 84, 295.5f);
    std::size_t data = at + kRecord;
    for (int32_t c : r.counts) {
      if (r.short_data) b.Put<int16_t>(data, static_cast<int16_t>(c)), data += 2;
      else b.Put<int32_t>(data, c), data += 4;
    }
    const std::size_t bytes = data - (at + kRecord);
    record += 1 + (bytes + kRecord - 1) / kRecord;
    b.Put<char>(record * kRecord - 1, 0);  // whole records
  }
  return b.str();
}

struct RdLayout {
  std::string magic = "V3RD";
  bool continuous = false;
  double step = 0.02, start = 5.0, end = 5.08;
  std::vector<uint16_t> packed = {100, 120, 141, 90, 55};
  std::string sample = "Fixture sample";
};

inline std::string BuildRd(const RdLayout& layout) {
  Bytes b(250);
  b.PutText(0, layout.magic).Put<uint8_t>(84, 5).Put<uint8_t>(85, 0).Put<uint16_t>(90, 45).Put<uint16_t>(92, 40);
  b.Put<double>(94, 1.540598).Put<double>(102, 1.544426).Put<double>(110, 0.5);
  b.Put<uint8_t>(126, layout.continuous ? 1 : 0).PutText(146, layout.sample);
  auto packed_angle = [](double degrees) { return static_cast<int16_t>(std::lround(degrees * 200)); };
  b.Put<int16_t>(128, packed_angle(layout.step)).Put<int16_t>(130, packed_angle(layout.start));
  b.Put<int16_t>(132, packed_angle(layout.end));
  b.Put<double>(214, layout.step).Put<double>(222, layout.start).Put<double>(230, layout.end);
  std::size_t at = layout.magic.substr(0, 2) == "V5" ? 810 : 250;
  for (uint16_t v : layout.packed) b.Put<uint16_t>(at, v), at += 2;
  return b.str();
}

}  // namespace talvor::test
