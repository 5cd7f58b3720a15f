// The identities of the registered formats. A reader's code is part of what
// talvor shows (`talvor-cli formats`, `show --json`, the Python module) and
// a writer's number is what the batch wizard and `--format` take, so each
// is unique, and those of the first formats never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/codec.h"
#include "core/export_table.h"
#include "formats/registry.h"

namespace talvor {
namespace {

TEST(FormatIdentity, EveryReaderHasACodeAndNamesOfItsOwn) {
  std::set<int32_t> codes;
  std::set<std::string> names, descriptions;
  for (const FormatCodec* codec : RegisteredFormats()) {
    SCOPED_TRACE(codec->description);
    EXPECT_NE(codec->code, SourceFormat::None);
    EXPECT_TRUE(codes.insert(static_cast<int32_t>(codec->code)).second) << static_cast<int32_t>(codec->code);
    EXPECT_TRUE(names.insert(codec->name).second) << codec->name;
    EXPECT_TRUE(descriptions.insert(codec->description).second);
    // `talvor-cli formats` says where each layout comes from.
    EXPECT_TRUE(codec->layout && *codec->layout);
  }
}

TEST(FormatIdentity, EveryWriterHasANumberAndNamesOfItsOwn) {
  std::set<int> numbers;
  std::set<std::string> names, choices;
  for (const ExportFormat& format : RegisteredExports()) {
    SCOPED_TRACE(format.wizard_choice);
    EXPECT_GT(format.index, 0);
    EXPECT_TRUE(numbers.insert(format.index).second) << format.index;
    EXPECT_TRUE(names.insert(format.cli_name).second) << format.cli_name;
    EXPECT_TRUE(choices.insert(format.wizard_choice).second);
    EXPECT_TRUE(format.layout && *format.layout);
  }
}

// The readers of the first release: their codes and the names the
// conversion note gives them, as files and scripts have them.
TEST(FormatIdentity, TheFirstReadersKeepTheirCodesAndNames) {
  const struct {
    const FormatCodec& codec;
    int32_t code;
    const char* name;
  } pinned[] = {
      {AtV1Codec(), 1, "DIFFRAC-AT V1."},      {AtV2Codec(), 2, "DIFFRAC-AT V2/V3."},
      {DiffracPlusCodec(), 3, "DIFFRAC-PLUS."}, {PlotsoCodec(), 4, "PLOTSO."},
      {D5000V2Codec(), 17, "D5000 V2."},       {D5000V1Codec(), 18, "D5000 V1."},
      {NacsCodec(), 19, "NACS."},              {Diffrac11Codec(), 20, "DIFFRAC-11."},
      {Diffrac5Codec(), 21, "DIFFRAC-5."},     {UdfCodec(), 33, "Philips UDF."},
  };
  for (const auto& p : pinned) {
    EXPECT_EQ(static_cast<int32_t>(p.codec.code), p.code) << p.name;
    EXPECT_STREQ(p.codec.name, p.name);
    EXPECT_NE(std::find(RegisteredFormats().begin(), RegisteredFormats().end(), &p.codec), RegisteredFormats().end())
        << p.name << " is not registered";
  }
}

// The batch wizard's nine choices, numbered in its order.
TEST(FormatIdentity, TheFirstWritersKeepTheirNumbers) {
  const struct {
    int index;
    const char* choice;
    ExportOperation op;
  } pinned[] = {
      {1, "DIFFRAC-AT V1", ExportAtV1},   {2, "DIFFRAC-AT V2/V3", ExportAtV2},
      {3, "DIFFRACplus V1", ExportDiffracPlus}, {4, "Plotso (ASCII)", ExportPlotso},
      {5, "DBW (ASCII)", ExportDbw},      {6, "DBWS (ASCII)", ExportDbws},
      {7, "GSAS (ASCII)", ExportGsas},    {8, "UXD (ASCII)", ExportUxd},
      {9, "Excel (*.csv ASCII)", ExportCsv},
  };
  for (const auto& p : pinned) {
    const ExportFormat* format = FindExportFormat(p.index);
    ASSERT_NE(format, nullptr) << p.index;
    EXPECT_STREQ(format->wizard_choice, p.choice);
    EXPECT_EQ(format->op, p.op) << p.choice;
  }
}

}  // namespace
}  // namespace talvor
