#include "fixtures.h"

#include <stdexcept>

#include "core/record.h"

namespace talvor::test {

void FillSampleRecord(CTalvorDoc& doc, const std::vector<float>& values) {
  RawFileHeader& h = doc.edit_file_header();
  RawRangeHeader& r = doc.edit_range_header();
  h.measurement_status = 1;
  h.range_count = 1;
  SetFieldText(h.measure_date, "07/04/98");
  SetFieldText(h.measure_time, "12:34:56");
  SetFieldText(h.user, "tester");
  SetFieldText(h.site, "lab");
  SetFieldText(h.sample_name, "Quartz");
  SetFieldText(h.anode_material, "Cu");
  h.alpha1_wavelength = 1.5406;
  h.alpha2_wavelength = 1.54439;
  h.alpha_ratio = 0.5;
  r.step_count = static_cast<int32_t>(values.size());
  r.two_theta_start = 10.0;
  r.step_size = 0.02;
  r.step_time = 2.0f;
  doc.SetData(values);
}

std::string WriteDiffracPlus(const std::string& path, const std::vector<float>& values) {
  CTalvorDoc doc;
  FillSampleRecord(doc, values);
  Outcome out = doc.ExportTo(3, path);
  if (!out.ok()) throw std::runtime_error(out.message);
  return path;
}

}  // namespace talvor::test
