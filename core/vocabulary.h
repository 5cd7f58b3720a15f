// Code-to-text tables of the record's coded header fields. The listing and
// the comma-separated export use the same codes; three tables have a second
// text for the comma-separated export.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvor {

enum class Vocabulary {
  MeasurementStatus,
  GoniometerModel,
  StageType,
  SampleChanger,
  GoniometerControl,
  PrimarySoller,
  SecondarySoller,
  Monochromator,
  ThinFilm,
  BetaFilter,
  Analyzer,
  Detector,
  ScanMode,
  ScanType,
  ShortScanType,
};

enum class Column { Listing, CommaSeparated };

// The text paired with code, or an empty text when the table has no pair.
std::string_view LookupText(Vocabulary vocabulary, int32_t code, Column column = Column::Listing);

}  // namespace talvor
