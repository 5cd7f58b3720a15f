#include <gtest/gtest.h>

#include <cstring>

#include "core/record.h"

namespace talvor {
namespace {

TEST(Record, DefaultFileHeaderBytes) {
  RawFileHeader h;
  InitFileHeader(h);
  const char* bytes = reinterpret_cast<const char*>(&h);
  EXPECT_EQ(0, std::memcmp(bytes, "RAW1.01\0", 8));
  EXPECT_EQ(0, std::memcmp(bytes + 656, "A\0\0\0", 4));
  EXPECT_EQ(FieldText(h.measure_date), "00/00/00");
  EXPECT_EQ(FieldText(h.measure_time), "00:00:00");
  EXPECT_EQ(FieldText(h.user), "Unknown");
  EXPECT_EQ(FieldText(h.site), "Unknown");
  EXPECT_EQ(h.measurement_status, 0);
  EXPECT_EQ(h.goniometer_radius, 0.0f);
  for (int32_t code : {h.goniometer_model, h.stage_type, h.sample_changer, h.goniometer_control,
                       h.primary_soller, h.primary_monochromator, h.secondary_soller,
                       h.thin_film_attachment, h.beta_filter, h.fixed_analyzer})
    EXPECT_EQ(code, 9999);
  EXPECT_EQ(h.total_run_time, -1.0f);
  // Reserved bytes are zero in a record built from defaults.
  for (char c : h.reserved_668) EXPECT_EQ(c, 0);
}

TEST(Record, DefaultRangeHeader) {
  RawRangeHeader r;
  InitRangeHeader(r);
  EXPECT_EQ(r.header_length, 304);
  EXPECT_EQ(r.step_count, 0);
  EXPECT_EQ(r.step_size, 0.1);
  EXPECT_EQ(r.step_time, 1.0f);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.divergence_slit_start, 0.0);
  EXPECT_EQ(r.high_voltage2, 0.0f);
  EXPECT_EQ(r.amplifier_gain2, 0.0f);
  EXPECT_EQ(r.lower_level2, 9999.0f);
  EXPECT_EQ(r.upper_level2, 9999.0f);
  EXPECT_EQ(0, std::memcmp(r.divergence_slit_code, "Unkn\0\0\0\0", 8));
  EXPECT_EQ(r.scan_mode, 9999);
  EXPECT_EQ(r.delay_time, -1.0f);
  EXPECT_EQ(r.temperature, -1.0f);
  EXPECT_EQ(r.data_record_length, 4);
}

TEST(Record, FullWidthTextHasNoTerminator) {
  RawFileHeader h;
  InitFileHeader(h);
  std::string sixty(60, 'S');
  SetFieldText(h.sample_name, sixty);
  SetFieldText(h.comment, "comment follows");
  EXPECT_EQ(FieldText(h.sample_name), sixty);
  SetFieldText(h.sample_name, std::string(70, 'x'));
  EXPECT_EQ(FieldText(h.sample_name).size(), 60u);
  EXPECT_EQ(FieldText(h.comment), "comment follows");
}

}  // namespace
}  // namespace talvor
