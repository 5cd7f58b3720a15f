#include "core/vocabulary.h"

#include <span>

namespace talvor {
namespace {

// One pair of a table; csv is null where the spreadsheet export shows the
// same text as the listing.
struct Entry {
  int32_t code;
  const char* listing;
  const char* csv = nullptr;
};

constexpr Entry kMeasurementStatus[] = {
    {0, "unmeasured"}, {1, "measured"},     {2, "active"},
    {3, "aborted"},    {4, "interrupted"}, {10, "simulated data"},
};

constexpr Entry kGoniometerModel[] = {
    {0, "Theta/2-Theta D5000"}, {1, "Theta/Theta D5000"},  {2, "D5000-matic"},
    {3, "AL/Theta-D5000"},      {4, "GADDS/FRAMBO"},       {5, "SAXS"},
    {6, "SMART"},               {10, "Theta/2-Theta D5005"}, {11, "Theta/Theta D5005"},
    {13, "AL/Theta D5005"},     {20, "Theta/2-Theta"},     {21, "Theta/Theta"},
    {22, "Matic"},              {23, "AL/Theta"},          {9999, "unknown"},
};

constexpr Entry kStageType[] = {
    {0, "Standard"},
    {1, "Synchron. rotation"},
    {2, "Rotation reflection"},
    {3, "Rotation transmission"},
    {4, "Open cradle"},
    {5, "Closed cradle"},
    {6, "Phi"},
    {7, "Chi"},
    {8, "XYZ"},
    {9, "Low temp."},
    {10, "High temp."},
    {11, "External temp."},
    {12, "Other"},
    {16, "Phi stage at fixed chi"},
    {17, "4-circle"},
    {18, "Small XYZ stage"},
    {19, "Large XYZ stage"},
    {20, "1/4-circle"},
    {9999, "unknown"},
};

// The spreadsheet export names the first changer by its larger magazine only.
constexpr Entry kSampleChanger[] = {
    {0, "None"}, {1, "40/9-position", "40-position"}, {2, "Y-matic"}, {3, "X/Y-matic"}, {9999, "unknown"},
};

constexpr Entry kGoniometerControl[] = {
    {0, "STD only"}, {1, "STD+TC"}, {2, "STD+FDC"}, {3, "STD+FDC+TC"}, {16, "GGCS"}, {9999, "unknown"},
};

// The listing texts are indented by one blank; the spreadsheet has its own words.
constexpr Entry kPrimarySoller[] = {
    {0, "not present"},
    {1, " 2 deg", "present 2 deg"},
    {2, " 4 deg", "4 deg"},
    {3, " other", "other"},
    {9999, "unknown"},
};

constexpr Entry kSecondarySoller[] = {
    {0, "not present"}, {1, "2 deg"}, {2, "4 deg"}, {3, "other"}, {9999, "unknown"},
};

constexpr Entry kMonochromator[] = {
    {0, "None"},
    {1, "Transmission"},
    {2, "Reflection"},
    {3, "Ge220 2-bounce"},
    {4, "Ge220 4-bounce"},
    {5, "Ge440 4-bounce"},
    {6, "Flat graphite"},
    {7, "Single Goebel mirror"},
    {8, "Crossed Goebel mirror"},
    {9, "Flat Germanium 111"},
    {10, "Flat Silicon 111"},
    {9999, "unknown"},
};

constexpr Entry kThinFilm[] = {
    {0, "not present"}, {1, "0.4 deg"}, {2, "0.15 deg"}, {3, "0.08 deg"}, {9999, "unknown"},
};

// Followed on screen by nothing: the colon and blank are part of the text.
constexpr Entry kBetaFilter[] = {
    {1, "Yes: "}, {0, "No: "}, {9999, "unknown"},
};

constexpr Entry kAnalyzer[] = {
    {0, "None"}, {1, "graphite"}, {2, "LiF"}, {3, "Ge220 channel cut"}, {4, "Goebel mirror"}, {9999, "unknown"},
};

constexpr Entry kDetector[] = {
    {0, "none"},   {1, "Scintillation"}, {2, "Proportional"}, {3, "Solid State"},
    {4, "Other"},  {5, "PSD"},           {16, "X-1000"},      {17, "Hi-Star"},
    {18, "CCD"},   {19, "Large CCD"},    {20, "Mosaic CCD"},  {9999, "unknown"},
};

// The listing shows the scan mode as a whole line.
constexpr Entry kScanMode[] = {
    {0, "scan Mode : Step", "Step"},
    {1, "scan Mode : Continuous", "continuous"},
};

// Codes 0 to 11 come first: the short table is this one's head.
constexpr Entry kScanType[] = {
    {0, "locked coupled"},
    {1, "unlocked coupled"},
    {2, "2theta scan | detector scan"},
    {3, "omega scan | rocking curve"},
    {4, "chi scan"},
    {5, "phi scan"},
    {6, "x scan"},
    {7, "y scan"},
    {8, "z scan"},
    {9, "aux1 scan"},
    {10, "aux2 scan"},
    {11, "aux3 scan"},
    {12, "psi scan"},
    {13, "hkl scan"},
    {14, "reciprocal space scan"},
    {129, "PSD fixed scan"},
    {130, "PSD fast scan"},
    {257, "pixel scan (SAXS v4.X)"},
};
constexpr std::size_t kShortScanTypeCount = 12;
static_assert(kScanType[kShortScanTypeCount - 1].code == 11);

std::span<const Entry> TableOf(Vocabulary vocabulary) {
  switch (vocabulary) {
    case Vocabulary::MeasurementStatus: return kMeasurementStatus;
    case Vocabulary::GoniometerModel: return kGoniometerModel;
    case Vocabulary::StageType: return kStageType;
    case Vocabulary::SampleChanger: return kSampleChanger;
    case Vocabulary::GoniometerControl: return kGoniometerControl;
    case Vocabulary::PrimarySoller: return kPrimarySoller;
    case Vocabulary::SecondarySoller: return kSecondarySoller;
    case Vocabulary::Monochromator: return kMonochromator;
    case Vocabulary::ThinFilm: return kThinFilm;
    case Vocabulary::BetaFilter: return kBetaFilter;
    case Vocabulary::Analyzer: return kAnalyzer;
    case Vocabulary::Detector: return kDetector;
    case Vocabulary::ScanMode: return kScanMode;
    case Vocabulary::ScanType: return kScanType;
    case Vocabulary::ShortScanType: return std::span<const Entry>(kScanType, kShortScanTypeCount);
  }
  return {};
}

}  // namespace

std::string_view LookupText(Vocabulary vocabulary, int32_t code, Column column) {
  for (const Entry& entry : TableOf(vocabulary)) {
    if (entry.code != code) continue;
    if (column == Column::CommaSeparated && entry.csv) return entry.csv;
    return entry.listing;
  }
  return {};
}

}  // namespace talvor
