// The canonical measurement record: the DIFFRACplus "RAW1.01" file header
// (712 bytes) and range header (304 bytes), byte for byte, plus the
// intensities of the one range the record holds.
//
// Every field sits at its natural alignment in the file layout, so plain
// structs reproduce it exactly; the static_asserts below pin every offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvor {

struct RawFileHeader {
  char file_type[8];              // 0   "RAW1.01"
  int32_t measurement_status;     // 8
  int32_t range_count;            // 12
  char measure_date[10];          // 16  "mm/dd/yy"
  char measure_time[10];          // 26  "hh:mm:ss"
  char user[72];                  // 36
  char site[218];                 // 108
  char sample_name[60];           // 326
  char comment[160];              // 386
  char reserved_546[2];           // 546
  int32_t goniometer_model;       // 548
  int32_t stage_type;             // 552
  int32_t sample_changer;         // 556
  int32_t goniometer_control;     // 560
  float goniometer_radius;        // 564
  float divergence_slit_fixed;    // 568
  float sample_slit_fixed;        // 572
  int32_t primary_soller;         // 576
  int32_t primary_monochromator;  // 580
  float antiscatter_slit_fixed;   // 584
  float detector_slit_fixed;      // 588
  int32_t secondary_soller;       // 592
  int32_t thin_film_attachment;   // 596
  int32_t beta_filter;            // 600
  int32_t fixed_analyzer;         // 604
  char anode_material[4];         // 608
  char reserved_612[4];           // 612
  double alpha_average;           // 616
  double alpha1_wavelength;       // 624
  double alpha2_wavelength;       // 632
  double beta_wavelength;         // 640
  double alpha_ratio;             // 648
  char wave_unit[4];              // 656
  float beta_relative_intensity;  // 660
  float total_run_time;           // 664
  char reserved_668[44];          // 668
};

struct RawRangeHeader {
  int32_t header_length;          // 0
  int32_t step_count;             // 4
  double theta_start;             // 8
  double two_theta_start;         // 16
  double chi_start;               // 24
  double phi_start;               // 32
  double x_start;                 // 40
  double y_start;                 // 48
  double z_start;                 // 56
  double divergence_slit_start;   // 64
  char divergence_slit_code[8];   // 72
  double antiscatter_slit_start;  // 80
  char antiscatter_slit_code[8];  // 88
  int32_t detector;               // 96
  float high_voltage;             // 100
  float amplifier_gain;           // 104
  float lower_level;              // 108
  float upper_level;              // 112
  int32_t detector2;              // 116
  float high_voltage2;            // 120
  float amplifier_gain2;          // 124
  float lower_level2;             // 128
  float upper_level2;             // 132
  char detector_slit_code[8];     // 136
  double aux1_start;              // 144
  double aux2_start;              // 152
  double aux3_start;              // 160
  int32_t scan_mode;              // 168
  char reserved_172[4];           // 172
  double step_size;               // 176
  double step_size2;              // 184
  float step_time;                // 192
  int32_t scan_type;              // 196
  float delay_time;               // 200
  float range_start_time;         // 204
  float rotation_speed;           // 208
  float temperature;              // 212
  float heating_rate;             // 216
  float tc_delay;                 // 220
  int32_t generator_voltage;      // 224
  int32_t generator_current;      // 228
  int32_t display_plane;          // 232
  char reserved_236[4];           // 236
  double selected_wavelength;     // 240
  char reserved_248[4];           // 248
  int32_t data_record_length;     // 252
  int32_t supplement_length;      // 256
  char reserved_260[44];          // 260
};

inline constexpr std::size_t kFileHeaderSize = 712;
inline constexpr std::size_t kRangeHeaderSize = 304;

// Said in the comment of a record whose intensities are raw counts
// multiplied by the beam attenuation factors of their points; the listing
// shows it with the data.
inline constexpr char kAttenuationAppliedNote[] = "Counts x beam attenuation factors";

// The unknown markers of the record.
inline constexpr int32_t kUnknownCode = 9999;
inline constexpr double kUnknownValue = 9999.0;

// Fills the header with the defaults of a freshly made record. Returns 0.
int InitFileHeader(RawFileHeader& header);
int InitRangeHeader(RawRangeHeader& header);

// A text field ends at its first NUL or at its full width, whichever comes
// first: a field that is completely filled has no terminator.
std::string_view FieldText(const char* field, std::size_t width);
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Stores text into a fixed-width field: the field is zeroed, then at most
// its width is copied (no terminator when the text fills it).
void SetFieldText(char* field, std::size_t width, std::string_view text);
template <std::size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
  SetFieldText(field, N, text);
}

static_assert(sizeof(float) == 4 && sizeof(double) == 8);
static_assert(sizeof(RawFileHeader) == kFileHeaderSize);
static_assert(sizeof(RawRangeHeader) == kRangeHeaderSize);

#define TALVOR_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #field)
TALVOR_AT(RawFileHeader, file_type, 0);
TALVOR_AT(RawFileHeader, measurement_status, 8);
TALVOR_AT(RawFileHeader, range_count, 12);
TALVOR_AT(RawFileHeader, measure_date, 16);
TALVOR_AT(RawFileHeader, measure_time, 26);
TALVOR_AT(RawFileHeader, user, 36);
TALVOR_AT(RawFileHeader, site, 108);
TALVOR_AT(RawFileHeader, sample_name, 326);
TALVOR_AT(RawFileHeader, comment, 386);
TALVOR_AT(RawFileHeader, reserved_546, 546);
TALVOR_AT(RawFileHeader, goniometer_model, 548);
TALVOR_AT(RawFileHeader, stage_type, 552);
TALVOR_AT(RawFileHeader, sample_changer, 556);
TALVOR_AT(RawFileHeader, goniometer_control, 560);
TALVOR_AT(RawFileHeader, goniometer_radius, 564);
TALVOR_AT(RawFileHeader, divergence_slit_fixed, 568);
TALVOR_AT(RawFileHeader, sample_slit_fixed, 572);
TALVOR_AT(RawFileHeader, primary_soller, 576);
TALVOR_AT(RawFileHeader, primary_monochromator, 580);
TALVOR_AT(RawFileHeader, antiscatter_slit_fixed, 584);
TALVOR_AT(RawFileHeader, detector_slit_fixed, 588);
TALVOR_AT(RawFileHeader, secondary_soller, 592);
TALVOR_AT(RawFileHeader, thin_film_attachment, 596);
TALVOR_AT(RawFileHeader, beta_filter, 600);
TALVOR_AT(RawFileHeader, fixed_analyzer, 604);
TALVOR_AT(RawFileHeader, anode_material, 608);
TALVOR_AT(RawFileHeader, reserved_612, 612);
TALVOR_AT(RawFileHeader, alpha_average, 616);
TALVOR_AT(RawFileHeader, alpha1_wavelength, 624);
TALVOR_AT(RawFileHeader, alpha2_wavelength, 632);
TALVOR_AT(RawFileHeader, beta_wavelength, 640);
TALVOR_AT(RawFileHeader, alpha_ratio, 648);
TALVOR_AT(RawFileHeader, wave_unit, 656);
TALVOR_AT(RawFileHeader, beta_relative_intensity, 660);
TALVOR_AT(RawFileHeader, total_run_time, 664);
TALVOR_AT(RawFileHeader, reserved_668, 668);

TALVOR_AT(RawRangeHeader, header_length, 0);
TALVOR_AT(RawRangeHeader, step_count, 4);
TALVOR_AT(RawRangeHeader, theta_start, 8);
TALVOR_AT(RawRangeHeader, two_theta_start, 16);
TALVOR_AT(RawRangeHeader, chi_start, 24);
TALVOR_AT(RawRangeHeader, phi_start, 32);
TALVOR_AT(RawRangeHeader, x_start, 40);
TALVOR_AT(RawRangeHeader, y_start, 48);
TALVOR_AT(RawRangeHeader, z_start, 56);
TALVOR_AT(RawRangeHeader, divergence_slit_start, 64);
TALVOR_AT(RawRangeHeader, divergence_slit_code, 72);
TALVOR_AT(RawRangeHeader, antiscatter_slit_start, 80);
TALVOR_AT(RawRangeHeader, antiscatter_slit_code, 88);
TALVOR_AT(RawRangeHeader, detector, 96);
TALVOR_AT(RawRangeHeader, high_voltage, 100);
TALVOR_AT(RawRangeHeader, amplifier_gain, 104);
TALVOR_AT(RawRangeHeader, lower_level, 108);
TALVOR_AT(RawRangeHeader, upper_level, 112);
TALVOR_AT(RawRangeHeader, detector2, 116);
TALVOR_AT(RawRangeHeader, high_voltage2, 120);
TALVOR_AT(RawRangeHeader, amplifier_gain2, 124);
TALVOR_AT(RawRangeHeader, lower_level2, 128);
TALVOR_AT(RawRangeHeader, upper_level2, 132);
TALVOR_AT(RawRangeHeader, detector_slit_code, 136);
TALVOR_AT(RawRangeHeader, aux1_start, 144);
TALVOR_AT(RawRangeHeader, aux2_start, 152);
TALVOR_AT(RawRangeHeader, aux3_start, 160);
TALVOR_AT(RawRangeHeader, scan_mode, 168);
TALVOR_AT(RawRangeHeader, reserved_172, 172);
TALVOR_AT(RawRangeHeader, step_size, 176);
TALVOR_AT(RawRangeHeader, step_size2, 184);
TALVOR_AT(RawRangeHeader, step_time, 192);
TALVOR_AT(RawRangeHeader, scan_type, 196);
TALVOR_AT(RawRangeHeader, delay_time, 200);
TALVOR_AT(RawRangeHeader, range_start_time, 204);
TALVOR_AT(RawRangeHeader, rotation_speed, 208);
TALVOR_AT(RawRangeHeader, temperature, 212);
TALVOR_AT(RawRangeHeader, heating_rate, 216);
TALVOR_AT(RawRangeHeader, tc_delay, 220);
TALVOR_AT(RawRangeHeader, generator_voltage, 224);
TALVOR_AT(RawRangeHeader, generator_current, 228);
TALVOR_AT(RawRangeHeader, display_plane, 232);
TALVOR_AT(RawRangeHeader, reserved_236, 236);
TALVOR_AT(RawRangeHeader, selected_wavelength, 240);
TALVOR_AT(RawRangeHeader, reserved_248, 248);
TALVOR_AT(RawRangeHeader, data_record_length, 252);
TALVOR_AT(RawRangeHeader, supplement_length, 256);
TALVOR_AT(RawRangeHeader, reserved_260, 260);
#undef TALVOR_AT

}  // namespace talvor
