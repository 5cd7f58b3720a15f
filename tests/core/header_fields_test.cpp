#include "core/header_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace talvor {
namespace {

std::map<std::string, HeaderField> ByName(const RawFileHeader& file, const RawRangeHeader& range) {
  std::map<std::string, HeaderField> out;
  for (HeaderField& f : DecodeHeaderFields(file, range)) out.emplace(f.name, f);
  return out;
}

struct DefaultRecord : ::testing::Test {
  void SetUp() override {
    InitFileHeader(file);
    InitRangeHeader(range);
  }
  RawFileHeader file;
  RawRangeHeader range;
};

TEST_F(DefaultRecord, NamesAreUniqueSnakeCaseAndCoverBothHeaders) {
  std::set<std::string> names;
  for (const HeaderField& f : DecodeHeaderFields(file, range)) {
    EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
    for (char c : std::string(f.name)) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << f.name;
  }
  for (const char* n : {"file_type", "total_run_time", "header_length", "supplement_length", "detector2_text"})
    EXPECT_TRUE(names.count(n)) << n;
  for (const std::string& n : names) EXPECT_EQ(n.find("reserved"), std::string::npos);
}

TEST_F(DefaultRecord, KindsAndValuesFollowTheRecord) {
  auto f = ByName(file, range);
  EXPECT_EQ(f["file_type"].kind, HeaderField::Kind::Text);
  EXPECT_EQ(f["file_type"].text, "RAW1.01");
  EXPECT_EQ(f["step_count"].kind, HeaderField::Kind::Integer);
  EXPECT_EQ(f["goniometer_model"].integer, 9999);
  EXPECT_EQ(f["goniometer_model_text"].text, "unknown");
  EXPECT_EQ(f["step_size"].kind, HeaderField::Kind::Real);
  EXPECT_EQ(f["step_size"].real, 0.1);
  EXPECT_EQ(f["total_run_time"].real, -1.0);
  // A code its vocabulary does not list has no words.
  EXPECT_EQ(f["scan_type_text"].text, "locked coupled");
  range.scan_type = 4242;
  EXPECT_EQ(ByName(file, range)["scan_type_text"].kind, HeaderField::Kind::Missing);
}

TEST_F(DefaultRecord, WordsCarryNoListingLayout) {
  file.beta_filter = 1;
  EXPECT_EQ(ByName(file, range)["beta_filter_text"].text, "Yes");
}

TEST_F(DefaultRecord, FullWidthTextStopsAtItsField) {
  SetFieldText(file.sample_name, std::string(60, 'S'));
  SetFieldText(file.comment, "next");
  auto f = ByName(file, range);
  EXPECT_EQ(f["sample_name"].text, std::string(60, 'S'));
  EXPECT_EQ(f["comment"].text, "next");
}

TEST(HeaderFieldNumbers, Float32FieldsReadAsTheirShortestText) {
  EXPECT_EQ(WidenFloat(0.1f), 0.1);
  EXPECT_EQ(WidenFloat(5.89f), 5.89);
  EXPECT_EQ(WidenFloat(-1.0f), -1.0);
  EXPECT_EQ(WidenFloat(3.4028235e38f), 3.4028235e38);
}

TEST(Utf8, WellFormedSequencesOnly) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"plain", true},          {"\xC3\xA9t\xC3\xA9", true},  {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true}, {"\xE9t\xE9", false},        {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},  {"\xE2\x82", false},          {"\xF4\x90\x80\x80", false},
      {"\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace talvor
