/*
 * Maps month numbers to three-letter English names and back, and rewrites a record's "mm/dd/yy"
 * date into day-month-year text by copying characters into a fixed buffer.
 */
#include "core/calendar.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace talvor {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool SameLetter(char c, char month_letter, bool capitals_only) {
  const char capital = static_cast<char>(std::toupper(static_cast<unsigned char>(month_letter)));
  // With capitals_only the text must match the upper-case letters exactly, so "JAN" gives 1 but
  // "Jan" gives 0.
  if (capitals_only) return c == capital;
  return std::toupper(static_cast<unsigned char>(c)) == capital;
}

}  // namespace

const char* MonthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : nullptr; }

int MonthFromName(std::string_view text, bool capitals_only) {
  if (text.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (int i = 0; i < 3; ++i) same = same && SameLetter(text[i], kMonths[m][i], capitals_only);
    if (same) return m + 1;
  }
  return 0;
}

std::string DayMonthYearText(const RawFileHeader& header, bool with_century) {
  const char* date = header.measure_date;  // "mm/dd/yy", NUL-padded
  char text[12] = "dd-mmm-yy";
  // The day's digits are at positions 3 and 4 of "mm/dd/yy".
  text[0] = date[3];
  text[1] = date[4];
  // atoi reads only the leading digits, so "03/15/98" gives month 3.
  const int month = std::atoi(std::string(FieldText(header.measure_date)).c_str());
  if (const char* name = MonthAbbreviation(month)) std::memcpy(text + 3, name, 3);
  std::size_t year_at = 7;
  if (with_century) {
    // "12/25/05" becomes "25-Dec-2005", and "12/25/98" becomes "25-Dec-1998".
    std::memcpy(text + 7, static_cast<unsigned char>(date[6]) < '6' ? "20" : "19", 2);
    year_at = 9;
  }
  text[year_at] = date[6];
  text[year_at + 1] = date[7];
  text[year_at + 2] = '\0';
  return std::string(text, strnlen(text, year_at + 2));
}

}  // namespace talvor
