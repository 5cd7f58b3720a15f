// The data step of text formats that parse their values together with the
// headers (into the context's HeldValues state).
#pragma once

#include <cstdint>
#include <vector>

#include "core/codec.h"

namespace talvor {

// Values parsed together with the headers, kept for the data step.
struct HeldValues {
  std::vector<float> values;
};

// Appends an intensity read from text: to values as float32, and to
// precise as written only once one of them needs more precision than
// float32 has (precise then holds one per value), so that plain counts cost
// no more memory than before.
inline void AddTextValue(std::vector<float>& values, std::vector<double>& precise, double v) {
  const float single = static_cast<float>(v);
  values.push_back(single);
  if (!precise.empty()) {
    precise.push_back(v);
  } else if (static_cast<double>(single) != v) {
    precise.reserve(values.capacity());
    precise.assign(values.begin(), values.end() - 1);  // the earlier ones were exact
    precise.push_back(v);
  }
}

// The same for a reader that stores each float32 into a buffer itself:
// values[index] was just written from v.
inline void AddPreciseValue(const float* values, std::size_t index, std::vector<double>& precise, double v) {
  if (!precise.empty()) {
    precise.push_back(v);
  } else if (static_cast<double>(values[index]) != v) {
    precise.assign(values, values + index);  // the earlier ones were exact
    precise.push_back(v);
  }
}

// Copies the held values into values; ctx.values_read tells how many there were.
ReadStatus ReadHeldValues(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

}  // namespace talvor
