#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/cformat.h"
#include "core/document.h"
#include "core/open_pipeline.h"
#include "formats/registry.h"
#include "nexus_fixture.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

std::string ItemValue(const SourceHeader& items, const std::string& key) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return item.value;
  return "(none)";
}

TEST(NexusProbe, TakesTheHdf5SignatureAtTheStartOrAfterAUserBlock) {
  test::TempDir dir;
  const std::string signature("\x89HDF\r\n\x1a\n", 8);
  const std::pair<std::string, bool> cases[] = {
      {signature + std::string(100, '\0'), true},
      {std::string(512, 'u') + signature + std::string(100, '\0'), true},
      {std::string(300, 'u') + signature + std::string(100, '\0'), false},  // not at a user-block size
      {"\x89HDF\r\n", false},
  };
  for (const auto& [bytes, taken] : cases) {
    const std::string path = dir.File("probe");
    test::WriteFile(path, bytes);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ReadContext ctx;
    EXPECT_EQ(NexusCodec().probe(*file, ctx) == kOk, taken) << bytes.size();
  }
}

#ifdef TALVOR_HAVE_HDF5

using test::NexusLayout;

TEST(NexusReal, DioptasStackOfPatternsGivesOneRangePerRow) {
  TALVOR_REQUIRE_SAMPLE(path, "nexus_powder/dioptas_Test_spec.nxs");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), NexusCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const Measurement& m = doc.measurement();
  ASSERT_EQ(m.ranges.size(), 20u);
  for (const MeasuredRange& r : m.ranges) {
    ASSERT_EQ(r.point_count(), 1512);
    EXPECT_EQ(r.axis, AxisKind::kTwoTheta);
    ASSERT_EQ(r.positions.size(), 1512u);
    EXPECT_NEAR(r.positions.front(), 0.01019698551, 1e-10);
    EXPECT_NEAR(r.positions.back(), 30.82548718, 1e-7);
    EXPECT_NEAR(r.header.two_theta_start, 0.01019698551, 1e-10);
    EXPECT_NEAR(r.header.step_size, (30.82548718 - 0.01019698551) / 1511, 1e-9);
    EXPECT_EQ(ItemValue(r.source_header, "signal"), "/processed/result/data");
  }
  EXPECT_EQ(ItemValue(m.ranges[6].source_header, "row"), "7");
  EXPECT_EQ(ItemValue(m.source_header, "processed/process/int_unit"), "2th_deg");
  EXPECT_EQ(ItemValue(m.source_header, "processed/result@axes"), ".; binning");
  EXPECT_EQ(ItemValue(m.source_header, "@default"), "processed");
}

class NexusTest : public ::testing::Test {
 protected:
  std::string Write(const NexusLayout& layout) { return WriteBytes(test::BuildNexus(layout)); }
  std::string WriteBytes(const std::string& bytes) {
    const std::string path = dir_.File("fixture.nxs");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(NexusTest, AxisKindsAndUnits) {
  struct Case {
    const char* name;
    test::NexusAxis axis;
    AxisKind kind;
    double first;  // the first position in degrees, 1/angstrom or angstrom
  };
  const Case cases[] = {
      {"degrees", {"tth", {10, 10.5, 11, 11.5}, "deg"}, AxisKind::kTwoTheta, 10},
      {"dioptas", {"binning", {10, 10.5, 11, 11.5}, "deg", "unit", "two_theta (degrees)"}, AxisKind::kTwoTheta, 10},
      {"pyFAI name, no units", {"2th_deg", {10, 10.5, 11, 11.5}, ""}, AxisKind::kTwoTheta, 10},
      {"radians", {"2th_rad", {0.5, 0.6, 0.7, 0.8}, "rad"}, AxisKind::kTwoTheta, 0.5 * 180 / M_PI},
      {"q per nm", {"q", {20, 21, 22, 23}, "1/nm"}, AxisKind::kQ, 2.0},
      {"q per angstrom", {"q_A^-1", {2, 2.1, 2.2, 2.3}, ""}, AxisKind::kQ, 2.0},
      {"d spacing", {"d", {3.5, 3.4, 3.3, 3.2}, "angstrom"}, AxisKind::kDSpacing, 3.5},
      {"Q per angstrom sign", {"Q", {2, 2.1, 2.2, 2.3}, "\u212B^-1"}, AxisKind::kQ, 2.0},
      {"d in nm", {"d_spacing", {0.35, 0.34, 0.33, 0.32}, "nm"}, AxisKind::kDSpacing, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NexusLayout layout;
    layout.axis = c.axis;
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(layout))) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), NexusCodec().code);
    const MeasuredRange& r = doc.measurement().ranges.front();
    EXPECT_EQ(r.axis, c.kind);
    ASSERT_EQ(r.positions.size(), 4u);
    EXPECT_NEAR(r.positions.front(), c.first, 1e-12);
    EXPECT_EQ(r.values, (std::vector<float>{5.0f, 6.5f, 7.0f, 8.25f}));
  }
}

TEST_F(NexusTest, LayoutsOfTheSignalAndItsAxis) {
  NexusLayout old_style;
  old_style.axes_style = "old";
  NexusLayout indices;
  indices.axes_style = "indices";
  NexusLayout fixed;
  fixed.fixed_strings = true;
  NexusLayout with_errors;
  with_errors.errors = {1.0, 1.5, 2.0, 2.5};
  with_errors.values = {1.0 / 3, 6.5, 7.0, 8.25};  // beyond float precision: kept as precise values
  NexusLayout no_default;
  no_default.root_default = false;
  for (const NexusLayout* layout : {&old_style, &indices, &fixed, &with_errors, &no_default}) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(*layout))) << doc.last_open().message;
    const MeasuredRange& r = doc.measurement().ranges.front();
    ASSERT_EQ(r.point_count(), 4);
    EXPECT_EQ(r.positions, (std::vector<double>{10.0, 10.5, 11.0, 11.5}));
    EXPECT_EQ(r.header.step_size, 0.5);
  }
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(with_errors)));
  const MeasuredRange& r = doc.measurement().ranges.front();
  EXPECT_EQ(r.esd, with_errors.errors);
  ASSERT_EQ(r.precise_values.size(), 4u);
  EXPECT_EQ(r.IntensityAt(0), 1.0 / 3);
}

TEST_F(NexusTest, BinEdgesGiveBinCentres) {
  NexusLayout layout;
  layout.axis.values = {10, 11, 12, 13, 14};
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(layout)));
  EXPECT_EQ(doc.measurement().ranges.front().positions, (std::vector<double>{10.5, 11.5, 12.5, 13.5}));
  EXPECT_NE(doc.last_open().message.find("the positions are the bin centres"), std::string::npos);
}

TEST_F(NexusTest, HeaderItemsFillTheRecord) {
  NexusLayout layout;
  layout.title = "LaB6 660b, 30 keV";
  layout.wavelength = 0.4133;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(layout)));
  const Measurement& m = doc.measurement();
  EXPECT_EQ(FieldText(m.file_header.comment).substr(0, 18), "LaB6 660b, 30 keV.");
  EXPECT_EQ(m.file_header.alpha1_wavelength, 0.4133);
  EXPECT_EQ(m.ranges.front().header.selected_wavelength, 0.4133);
  EXPECT_EQ(ItemValue(m.source_header, "entry/instrument/monochromator/wavelength"), "0.4133");
  EXPECT_EQ(ItemValue(m.source_header, "entry/data@signal"), "I");
}

TEST_F(NexusTest, FilesWithoutAPatternAreRefusedSayingWhy) {
  struct Case {
    const char* name;
    NexusLayout layout;
    const char* message;
  };
  NexusLayout not_nexus;
  not_nexus.entry_class = "NXcollection";
  NexusLayout no_data;
  no_data.data = "";
  NexusLayout chi;
  chi.axis = {"chi", {0, 90, 180, 270}, "deg"};
  NexusLayout short_axis;
  short_axis.axis.values = {10, 11};
  NexusLayout image;
  image.values.assign(8, 1.0);
  image.rows = 2;
  image.axis.values = {1, 2};  // an image: its axis fits neither row length
  NexusLayout unknown_units;
  unknown_units.axis = {"x", {1, 2, 3, 4}, "mm"};
  const Case cases[] = {
      {"no NXentry", not_nexus, "the HDF5 file holds no NeXus entry (no group with NX_class NXentry)"},
      {"no NXdata", no_data, "the NeXus file holds no NXdata group"},
      {"chi axis", chi, "the NXdata group /entry/data does not hold one: its axis \"chi\" (units \"deg\") is not 2-theta, Q or d"},
      {"short axis", short_axis, "its axis \"tth\" is not a list of 4 positions"},
      {"image", image, "its axis \"tth\" is not a list of 4 positions"},
      {"millimetres", unknown_units, "its axis \"x\" (units \"mm\") is not 2-theta, Q or d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(test::IsRefused(Write(c.layout), c.message));
  }
}

TEST_F(NexusTest, ACutFileIsRefusedWithTheSizeItLacks) {
  const std::string bytes = test::BuildNexus(NexusLayout{});
  const std::string message = "the file is cut short: it holds 1,000 of the " +
                              GroupDigits(static_cast<int64_t>(bytes.size())) + " bytes its HDF5 superblock gives";
  EXPECT_TRUE(test::IsRefused(WriteBytes(bytes.substr(0, 1000)), message));
  EXPECT_TRUE(test::IsRefused(WriteBytes(bytes.substr(0, 20)), "the file ends inside its HDF5 superblock (after 20 bytes)"));
}

// HDF5 1.10 loops forever on a global heap object that takes no room (the
// variable-length strings of the attributes live there): refused before it
// reaches the library.
TEST_F(NexusTest, AGlobalHeapObjectOfNoSizeIsRefused) {
  std::string bytes = test::BuildNexus(NexusLayout{});
  const std::size_t heap = bytes.find("GCOL\x01");
  ASSERT_NE(heap, std::string::npos);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(heap + 16), bytes.begin() + static_cast<std::ptrdiff_t>(heap + 32), '\0');
  EXPECT_TRUE(test::IsRefused(WriteBytes(bytes), "the file's global heap at byte " + GroupDigits(static_cast<int64_t>(heap)) +
                                                     " is damaged"));
}

// References into the global heap that point far beyond it make HDF5 1.10
// read wild memory: the library runs in a child process, so each open ends
// with a record or a refusal, and this test process lives on.
TEST_F(NexusTest, AFileThatCrashesTheLibraryIsRefused) {
  NexusLayout layout;
  layout.errors = {1, 2, 3, 4};
  layout.title = "t";
  const std::string bytes = test::BuildNexus(layout);
  const std::size_t heap = bytes.find("GCOL\x01");
  ASSERT_NE(heap, std::string::npos);
  std::string address(8, '\0');
  for (int i = 0; i < 8; ++i) address[static_cast<std::size_t>(i)] = static_cast<char>((heap >> (8 * i)) & 0xFF);
  int refusals = 0;
  for (std::size_t at = bytes.find(address); at != std::string::npos && at + 12 <= bytes.size(); at = bytes.find(address, at + 1)) {
    std::string damaged = bytes;
    damaged.replace(at + 8, 4, std::string("\x00\x00\xff\x7f", 4));  // heap object 0x7fff0000
    CTalvorDoc doc;
    if (!doc.OnOpenDocument(WriteBytes(damaged))) {
      EXPECT_FALSE(doc.last_open().message.empty());
      ++refusals;
    }
  }
  EXPECT_GT(refusals, 0);
}

// The library's error stack is kept per thread: no thread's failure may
// reach stderr.
TEST_F(NexusTest, TheLibraryPrintsNothing) {
  NexusLayout chi;
  chi.axis = {"chi", {0, 90, 180, 270}, "deg"};
  const std::string path = Write(chi);
  const std::string damaged = dir_.File("damaged.nxs");
  std::string bytes = test::BuildNexus(NexusLayout{});
  for (std::size_t i = 200; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  test::WriteFile(damaged, bytes);
  ::testing::internal::CaptureStderr();
  std::thread reader([&] {
    CTalvorDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.OnOpenDocument(damaged));
  });
  reader.join();
  CTalvorDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(damaged));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

#endif  // TALVOR_HAVE_HDF5

}  // namespace
}  // namespace talvor
