// Comma-separated export for spreadsheets: one row per header field (label,
// value), then the 2-theta/intensity table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvor {

struct ExportSource;

// Numbers as a formatted text stream writes them with its default settings
// (six significant digits, general notation), always in the C locale's form.
std::string CsvNumber(double value);
std::string CsvNumber(int32_t value);

// A cell as written: texts holding a comma, a double quote or a line break
// are quoted, inner quotes doubled; every other text unchanged.
std::string CsvCell(std::string_view text);

// Every row before the data rows (header fields, range header, table
// heading), CR LF ended. target is the path the file is written to.
std::string CsvHeaderText(const ExportSource& doc, std::string_view target);

}  // namespace talvor
