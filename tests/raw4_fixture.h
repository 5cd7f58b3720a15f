// Small RAW4 files built from the layout of their segments; shared by the
// reader's tests and the truncation table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_bytes.h"

namespace talvor::test {

struct Raw4RangeLayout {
  std::string scan_type = "Locked Coupled";
  double start = 10.0;
  double step = 0.02;
  std::vector<float> values;
  uint32_t datum = 4;
  uint32_t marker = 0;
};

namespace raw4 {

// Pieces of a RAW4 file, laid out as the format stores them.
inline std::string FileHeader(uint32_t metadata_bytes) {
  Bytes b(61);
  b.PutText(0, std::string("RAW4.00", 7));
  b.PutText(12, "06/04/2015");
  b.PutText(24, "11:30:38");
  b.Put<int32_t>(36, 1);
  b.Put<float>(48, 120.5f);
  b.Put<uint32_t>(56, metadata_bytes);
  return b.str();
}

inline std::string Variable(const std::string& name, const std::string& value) {
  Bytes b(36);
  b.Put<uint32_t>(0, 10);
  b.Put<uint32_t>(4, static_cast<uint32_t>(36 + value.size()));
  b.PutText(12, name);
  b.Append(value);
  return b.str();
}

inline std::string Source() {
  Bytes b(136);
  b.Put<uint32_t>(0, 30);
  b.Put<uint32_t>(4, 136);
  b.Put<double>(72, 1.5418);
  b.Put<double>(80, 1.5406);
  b.Put<double>(88, 1.54439);
  b.Put<double>(96, 1.39222);
  b.Put<double>(104, 0.5);
  b.PutText(116, "Cu");
  return b.str();
}

inline std::string Drive(const std::string& name, double position) {
  Bytes b(92);
  b.Put<uint32_t>(0, 50);
  b.Put<uint32_t>(4, 92);
  b.PutText(12, name);
  b.Put<double>(56, position);
  return b.str();
}

inline std::string Range(const Raw4RangeLayout& s) {
  std::string extras = raw4::Drive("2Theta", s.start) + raw4::Drive("Theta", s.start / 2);
  Bytes b(160);
  b.Put<uint32_t>(0, s.marker);
  b.Put<uint32_t>(4, static_cast<uint32_t>(s.values.size()));
  b.PutText(32, s.scan_type);
  b.Put<double>(72, s.start);
  b.Put<double>(80, s.step);
  b.Put<uint32_t>(88, static_cast<uint32_t>(s.values.size()));
  b.Put<float>(92, 0.5f);
  b.Put<float>(100, 40.0f);
  b.Put<float>(104, 30.0f);
  b.Put<double>(112, 1.5406);
  b.Put<uint32_t>(136, s.datum);
  b.Put<uint32_t>(140, static_cast<uint32_t>(extras.size()));
  b.Append(extras);
  for (float v : s.values) {
    b.AppendValue(v);
    for (uint32_t pad = 4; pad < s.datum; pad += 4) b.AppendValue<int32_t>(1);
  }
  return b.str();
}

}  // namespace raw4

inline std::string Raw4File(const std::vector<Raw4RangeLayout>& ranges) {
  std::string metadata =
      raw4::Variable("USER", "Lab Manager") + raw4::Variable("SAMPLEID", "Fixture\n") + raw4::Source();
  std::string out = raw4::FileHeader(static_cast<uint32_t>(metadata.size())) + metadata;
  for (const Raw4RangeLayout& r : ranges) out += raw4::Range(r);
  return out;
}

}  // namespace talvor::test
