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

}  // namespace talvor
