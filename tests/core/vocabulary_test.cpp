#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "core/vocabulary.h"

namespace talvor {
namespace {

struct LookupCase {
  Vocabulary vocabulary;
  int32_t code;
  const char* listing;
  const char* comma_separated;
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << static_cast<int>(c.vocabulary) << "/" << c.code;
}

class VocabularyLookup : public ::testing::TestWithParam<LookupCase> {};

const char* TableName(Vocabulary vocabulary) {
  switch (vocabulary) {
    case Vocabulary::MeasurementStatus: return "MeasurementStatus";
    case Vocabulary::GoniometerModel: return "GoniometerModel";
    case Vocabulary::StageType: return "StageType";
    case Vocabulary::SampleChanger: return "SampleChanger";
    case Vocabulary::GoniometerControl: return "GoniometerControl";
    case Vocabulary::PrimarySoller: return "PrimarySoller";
    case Vocabulary::SecondarySoller: return "SecondarySoller";
    case Vocabulary::Monochromator: return "Monochromator";
    case Vocabulary::ThinFilm: return "ThinFilm";
    case Vocabulary::BetaFilter: return "BetaFilter";
    case Vocabulary::Analyzer: return "Analyzer";
    case Vocabulary::Detector: return "Detector";
    case Vocabulary::ScanMode: return "ScanMode";
    case Vocabulary::ScanType: return "ScanType";
    case Vocabulary::ShortScanType: return "ShortScanType";
  }
  return "Unknown";
}

// Table and code, e.g. "ScanMode_9999".
std::string CaseName(const ::testing::TestParamInfo<LookupCase>& info) {
  return std::string(TableName(info.param.vocabulary)) + "_" + std::to_string(info.param.code);
}

TEST_P(VocabularyLookup, GivesTheTextOfBothColumns) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(LookupText(c.vocabulary, c.code, Column::Listing), c.listing) << c.code;
  EXPECT_EQ(LookupText(c.vocabulary, c.code, Column::CommaSeparated), c.comma_separated) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    VocabularyTables, VocabularyLookup,
    ::testing::Values(
        // Codes are exact pairs, not ranges; a missing pair is an empty text.
        LookupCase{Vocabulary::GoniometerModel, 12, "", ""},
        LookupCase{Vocabulary::GoniometerModel, 9999, "unknown", "unknown"},
        LookupCase{Vocabulary::GoniometerModel, 13, "AL/Theta D5005", "AL/Theta D5005"},
        LookupCase{Vocabulary::MeasurementStatus, 9999, "", ""},
        LookupCase{Vocabulary::MeasurementStatus, 10, "simulated data", "simulated data"},
        LookupCase{Vocabulary::MeasurementStatus, 5, "", ""},
        LookupCase{Vocabulary::StageType, 20, "1/4-circle", "1/4-circle"},
        LookupCase{Vocabulary::StageType, 13, "", ""},
        LookupCase{Vocabulary::Analyzer, 4, "Goebel mirror", "Goebel mirror"},
        LookupCase{Vocabulary::Analyzer, 9999, "unknown", "unknown"},
        LookupCase{Vocabulary::GoniometerControl, 16, "GGCS", "GGCS"},
        LookupCase{Vocabulary::Monochromator, 10, "Flat Silicon 111", "Flat Silicon 111"},
        LookupCase{Vocabulary::ThinFilm, 2, "0.15 deg", "0.15 deg"},
        LookupCase{Vocabulary::SecondarySoller, 1, "2 deg", "2 deg"},
        LookupCase{Vocabulary::Detector, 20, "Mosaic CCD", "Mosaic CCD"},
        LookupCase{Vocabulary::Detector, 7, "", ""},
        // The tables with a second text for the spreadsheet.
        LookupCase{Vocabulary::SampleChanger, 1, "40/9-position", "40-position"},
        LookupCase{Vocabulary::SampleChanger, 3, "X/Y-matic", "X/Y-matic"},
        LookupCase{Vocabulary::PrimarySoller, 0, "not present", "not present"},
        LookupCase{Vocabulary::PrimarySoller, 1, " 2 deg", "present 2 deg"},
        LookupCase{Vocabulary::PrimarySoller, 2, " 4 deg", "4 deg"},
        LookupCase{Vocabulary::PrimarySoller, 3, " other", "other"},
        LookupCase{Vocabulary::PrimarySoller, 9999, "unknown", "unknown"},
        LookupCase{Vocabulary::ScanMode, 0, "scan Mode : Step", "Step"},
        LookupCase{Vocabulary::ScanMode, 1, "scan Mode : Continuous", "continuous"},
        LookupCase{Vocabulary::ScanMode, 9999, "", ""},
        // Colon and blank belong to the text.
        LookupCase{Vocabulary::BetaFilter, 0, "No: ", "No: "},
        LookupCase{Vocabulary::BetaFilter, 1, "Yes: ", "Yes: "},
        LookupCase{Vocabulary::BetaFilter, 9999, "unknown", "unknown"},
        // Neither scan type table lists the unknown marker.
        LookupCase{Vocabulary::ScanType, 9999, "", ""},
        LookupCase{Vocabulary::ShortScanType, 9999, "", ""},
        LookupCase{Vocabulary::ScanType, 2, "2theta scan | detector scan", "2theta scan | detector scan"},
        LookupCase{Vocabulary::ScanType, 13, "hkl scan", "hkl scan"},
        LookupCase{Vocabulary::ShortScanType, 13, "", ""},
        LookupCase{Vocabulary::ShortScanType, 11, "aux3 scan", "aux3 scan"},
        LookupCase{Vocabulary::ScanType, 257, "pixel scan (SAXS v4.X)", "pixel scan (SAXS v4.X)"},
        LookupCase{Vocabulary::ShortScanType, 257, "", ""}),
    CaseName);

TEST(VocabularyLookupNegative, NegativeCodesMatchNothing) {
  for (Vocabulary v : {Vocabulary::MeasurementStatus, Vocabulary::GoniometerModel, Vocabulary::StageType,
                       Vocabulary::SampleChanger, Vocabulary::GoniometerControl, Vocabulary::PrimarySoller,
                       Vocabulary::SecondarySoller, Vocabulary::Monochromator, Vocabulary::ThinFilm,
                       Vocabulary::BetaFilter, Vocabulary::Analyzer, Vocabulary::Detector,
                       Vocabulary::ScanMode, Vocabulary::ScanType, Vocabulary::ShortScanType}) {
    for (int32_t code : {-1, -9999, INT32_MIN}) {
      EXPECT_TRUE(LookupText(v, code, Column::Listing).empty()) << static_cast<int>(v) << " " << code;
      EXPECT_TRUE(LookupText(v, code, Column::CommaSeparated).empty());
    }
  }
}

}  // namespace
}  // namespace talvor
