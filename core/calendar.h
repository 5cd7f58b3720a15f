// Month names and the day-month-year date text that the file formats write,
// in one place.
#pragma once

#include <string>
#include <string_view>

#include "core/record.h"

namespace talvor {

// "Jan" to "Dec" for months 1 to 12; null otherwise.
const char* MonthAbbreviation(int month);

// 1 to 12 when text begins with the three letters of an English month name
// ("jan", "Jan" and "JAN" alike, or capitals only when asked); 0 otherwise.
int MonthFromName(std::string_view text, bool capitals_only = false);

// The record's date "mm/dd/yy" as "dd-Mmm-yy", or with the century as
// "dd-Mmm-19yy" / "dd-Mmm-20yy" (years before 60 are 20yy). A month that is
// not 1 to 12 leaves "mmm"; a NUL from a short date ends the text.
std::string DayMonthYearText(const RawFileHeader& header, bool with_century);

}  // namespace talvor
