// The status bar's texts, decided without a display.
#pragma once

#include <string>

namespace talvor {

// What the status bar says when a document window becomes active:
// "DIFFRAC-PLUS, 2,374 points", "UXD, 1,201 points, range 2 of 68". An
// empty format name (a new document) gives the point count alone.
std::string DocumentSummary(const std::string& format_name, long long points, int range, int ranges);

// "Saved NAME" after Save As.
std::string SavedText(const std::string& file_name);

// Save As offers to write every range when the format holds several ranges
// in one file and the document has more than one loaded.
bool SaveAsOffersAllRanges(bool format_holds_ranges, int loaded_ranges);

// The question then: Yes writes every loaded range, No the range shown.
std::string SaveAllRangesQuestion(const std::string& file_name, int shown_range, int loaded_ranges);

// After Save As of a multi-range document, which ranges went into the
// file: "Saved NAME: range 2 of 7 only (the source file holds 7 ranges)"
// for one range; "Saved NAME: all 7 ranges" or "Saved NAME: 5 of 7 ranges
// (the others could not be read)" for several. One range gives SavedText.
std::string SavedRangeText(const std::string& file_name, int range, int ranges_in_file);
std::string SavedRangesText(const std::string& file_name, int written, int ranges_in_file);

}  // namespace talvor
