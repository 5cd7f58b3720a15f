#include "core/header_fields.h"

#include <charconv>
#include <string_view>

#include "core/vocabulary.h"

namespace talvor {
namespace {

class FieldList {
 public:
  explicit FieldList(std::vector<HeaderField>& out) : out_(out) {}

  void Int(const char* name, int32_t value) { out_.push_back({name, HeaderField::Kind::Integer, value}); }
  void Real(const char* name, double value) { out_.push_back({name, HeaderField::Kind::Real, 0, value}); }
  void Real(const char* name, float value) { Real(name, WidenFloat(value)); }
  template <std::size_t N>
  void Text(const char* name, const char (&field)[N]) {
    out_.push_back({name, HeaderField::Kind::Text, 0, 0.0, std::string(FieldText(field))});
  }
  // The code, then its words under the name with "_text" appended.
  void Coded(const char* name, const char* text_name, Vocabulary vocabulary, int32_t code) {
    Int(name, code);
    std::string_view words = LookupText(vocabulary, code, Column::Listing);
    // The listing's layout (a leading blank, a trailing ": " before the
    // anode) is not part of the words.
    while (!words.empty() && words.front() == ' ') words.remove_prefix(1);
    while (!words.empty() && (words.back() == ' ' || words.back() == ':')) words.remove_suffix(1);
    if (words.empty()) out_.push_back({text_name, HeaderField::Kind::Missing});
    else out_.push_back({text_name, HeaderField::Kind::Text, 0, 0.0, std::string(words)});
  }

 private:
  std::vector<HeaderField>& out_;
};

#define TALVOR_CODED(list, record, field, vocabulary) \
  list.Coded(#field, #field "_text", Vocabulary::vocabulary, record.field)
#define TALVOR_INT(list, record, field) list.Int(#field, record.field)
#define TALVOR_REAL(list, record, field) list.Real(#field, record.field)
#define TALVOR_TEXT(list, record, field) list.Text(#field, record.field)

void DecodeFileHeader(FieldList& f, const RawFileHeader& h) {
  TALVOR_TEXT(f, h, file_type);
  TALVOR_CODED(f, h, measurement_status, MeasurementStatus);
  TALVOR_INT(f, h, range_count);
  TALVOR_TEXT(f, h, measure_date);
  TALVOR_TEXT(f, h, measure_time);
  TALVOR_TEXT(f, h, user);
  TALVOR_TEXT(f, h, site);
  TALVOR_TEXT(f, h, sample_name);
  TALVOR_TEXT(f, h, comment);
  TALVOR_CODED(f, h, goniometer_model, GoniometerModel);
  TALVOR_CODED(f, h, stage_type, StageType);
  TALVOR_CODED(f, h, sample_changer, SampleChanger);
  TALVOR_CODED(f, h, goniometer_control, GoniometerControl);
  TALVOR_REAL(f, h, goniometer_radius);
  TALVOR_REAL(f, h, divergence_slit_fixed);
  TALVOR_REAL(f, h, sample_slit_fixed);
  TALVOR_CODED(f, h, primary_soller, PrimarySoller);
  TALVOR_CODED(f, h, primary_monochromator, Monochromator);
  TALVOR_REAL(f, h, antiscatter_slit_fixed);
  TALVOR_REAL(f, h, detector_slit_fixed);
  TALVOR_CODED(f, h, secondary_soller, SecondarySoller);
  TALVOR_CODED(f, h, thin_film_attachment, ThinFilm);
  TALVOR_CODED(f, h, beta_filter, BetaFilter);
  TALVOR_CODED(f, h, fixed_analyzer, Analyzer);
  TALVOR_TEXT(f, h, anode_material);
  TALVOR_REAL(f, h, alpha_average);
  TALVOR_REAL(f, h, alpha1_wavelength);
  TALVOR_REAL(f, h, alpha2_wavelength);
  TALVOR_REAL(f, h, beta_wavelength);
  TALVOR_REAL(f, h, alpha_ratio);
  TALVOR_TEXT(f, h, wave_unit);
  TALVOR_REAL(f, h, beta_relative_intensity);
  TALVOR_REAL(f, h, total_run_time);
}

void DecodeRangeHeader(FieldList& f, const RawRangeHeader& r) {
  TALVOR_INT(f, r, header_length);
  TALVOR_INT(f, r, step_count);
  TALVOR_REAL(f, r, theta_start);
  TALVOR_REAL(f, r, two_theta_start);
  TALVOR_REAL(f, r, chi_start);
  TALVOR_REAL(f, r, phi_start);
  TALVOR_REAL(f, r, x_start);
  TALVOR_REAL(f, r, y_start);
  TALVOR_REAL(f, r, z_start);
  TALVOR_REAL(f, r, divergence_slit_start);
  TALVOR_TEXT(f, r, divergence_slit_code);
  TALVOR_REAL(f, r, antiscatter_slit_start);
  TALVOR_TEXT(f, r, antiscatter_slit_code);
  TALVOR_CODED(f, r, detector, Detector);
  TALVOR_REAL(f, r, high_voltage);
  TALVOR_REAL(f, r, amplifier_gain);
  TALVOR_REAL(f, r, lower_level);
  TALVOR_REAL(f, r, upper_level);
  TALVOR_CODED(f, r, detector2, Detector);
  TALVOR_REAL(f, r, high_voltage2);
  TALVOR_REAL(f, r, amplifier_gain2);
  TALVOR_REAL(f, r, lower_level2);
  TALVOR_REAL(f, r, upper_level2);
  TALVOR_TEXT(f, r, detector_slit_code);
  TALVOR_REAL(f, r, aux1_start);
  TALVOR_REAL(f, r, aux2_start);
  TALVOR_REAL(f, r, aux3_start);
  TALVOR_CODED(f, r, scan_mode, ScanMode);
  TALVOR_REAL(f, r, step_size);
  TALVOR_REAL(f, r, step_size2);
  TALVOR_REAL(f, r, step_time);
  TALVOR_CODED(f, r, scan_type, ScanType);
  TALVOR_REAL(f, r, delay_time);
  TALVOR_REAL(f, r, range_start_time);
  TALVOR_REAL(f, r, rotation_speed);
  TALVOR_REAL(f, r, temperature);
  TALVOR_REAL(f, r, heating_rate);
  TALVOR_REAL(f, r, tc_delay);
  TALVOR_INT(f, r, generator_voltage);
  TALVOR_INT(f, r, generator_current);
  TALVOR_INT(f, r, display_plane);
  TALVOR_REAL(f, r, selected_wavelength);
  TALVOR_INT(f, r, data_record_length);
  TALVOR_INT(f, r, supplement_length);
}

#undef TALVOR_CODED
#undef TALVOR_INT
#undef TALVOR_REAL
#undef TALVOR_TEXT

}  // namespace

std::vector<HeaderField> DecodeHeaderFields(const RawFileHeader& file, const RawRangeHeader& range) {
  std::vector<HeaderField> fields;
  fields.reserve(110);
  FieldList list(fields);
  DecodeFileHeader(list, file);
  DecodeRangeHeader(list, range);
  return fields;
}

double WidenFloat(float value) {
  char text[64];
  const auto shortest = std::to_chars(text, text + sizeof text, value);
  double wide = static_cast<double>(value);
  if (shortest.ec == std::errc()) std::from_chars(text, shortest.ptr, wide);
  return wide;
}

std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return len;
}


bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceAt(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace talvor
