#include "core/record.h"

#include <cstring>

namespace talvor {

int InitFileHeader(RawFileHeader& h) {
  std::memset(&h, 0, sizeof h);
  SetFieldText(h.file_type, "RAW1.01");
  SetFieldText(h.measure_date, "00/00/00");
  SetFieldText(h.measure_time, "00:00:00");
  SetFieldText(h.user, "Unknown");
  SetFieldText(h.site, "Unknown");
  h.goniometer_model = kUnknownCode;
  h.stage_type = kUnknownCode;
  h.sample_changer = kUnknownCode;
  h.goniometer_control = kUnknownCode;
  h.divergence_slit_fixed = 9999.0f;
  h.sample_slit_fixed = 9999.0f;
  h.primary_soller = kUnknownCode;
  h.primary_monochromator = kUnknownCode;
  h.antiscatter_slit_fixed = 9999.0f;
  h.detector_slit_fixed = 9999.0f;
  h.secondary_soller = kUnknownCode;
  h.thin_film_attachment = kUnknownCode;
  h.beta_filter = kUnknownCode;
  h.fixed_analyzer = kUnknownCode;
  SetFieldText(h.wave_unit, "A");
  h.total_run_time = -1.0f;
  return 0;
}

int InitRangeHeader(RawRangeHeader& r) {
  std::memset(&r, 0, sizeof r);
  r.header_length = static_cast<int32_t>(kRangeHeaderSize);
  r.theta_start = r.two_theta_start = r.chi_start = r.phi_start = kUnknownValue;
  r.x_start = r.y_start = r.z_start = kUnknownValue;
  // Four bytes, no terminator, into zeroed fields.
  std::memcpy(r.divergence_slit_code, "Unkn", 4);
  std::memcpy(r.antiscatter_slit_code, "Unkn", 4);
  std::memcpy(r.detector_slit_code, "Unkn", 4);
  r.detector = kUnknownCode;
  r.high_voltage = r.amplifier_gain = r.lower_level = r.upper_level = 9999.0f;
  r.detector2 = kUnknownCode;
  r.lower_level2 = r.upper_level2 = 9999.0f;
  r.scan_mode = kUnknownCode;
  r.step_size = 0.1;
  r.step_time = 1.0f;
  r.delay_time = -1.0f;
  r.temperature = -1.0f;
  r.generator_voltage = kUnknownCode;
  r.generator_current = kUnknownCode;
  r.data_record_length = 4;
  return 0;
}

std::string_view FieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
  return {field, n};
}

void SetFieldText(char* field, std::size_t width, std::string_view text) {
  std::memset(field, 0, width);
  if (!text.empty()) std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

}  // namespace talvor
