// Small measurement files written with talvor's own DIFFRACplus writer, for
// the batch tests (GoogleTest and Qt Test alike).
#pragma once

#include <string>
#include <vector>

#include "core/document.h"
#include "core/record.h"

namespace talvor::test {

// A one-range DIFFRACplus file of points intensities first, first + 1, ...
inline bool WriteDiffracPlusFixture(const std::string& path, int points = 5, float first = 100.0f) {
  CTalvorDoc doc;
  doc.edit_file_header().range_count = 1;
  doc.edit_range_header().step_count = points;
  doc.edit_range_header().two_theta_start = 10.0;
  doc.edit_range_header().step_size = 0.02;
  std::vector<float> values;
  for (int i = 0; i < points; ++i) values.push_back(first + static_cast<float>(i));
  doc.SetData(std::move(values));
  return doc.ExportTo(3, path).ok();
}

}  // namespace talvor::test
