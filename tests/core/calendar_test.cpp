#include <gtest/gtest.h>

#include <string>

#include "core/calendar.h"

namespace talvor {
namespace {

TEST(Calendar, MonthNamesInAnyCaseOrCapitalsOnly) {
  EXPECT_EQ(MonthFromName("Jan"), 1);
  EXPECT_EQ(MonthFromName("dec"), 12);
  EXPECT_EQ(MonthFromName("SEP-20"), 9);  // only the first three letters count
  EXPECT_EQ(MonthFromName("Ja"), 0);
  EXPECT_EQ(MonthFromName("Jux"), 0);
  EXPECT_EQ(MonthFromName("MAR", true), 3);
  EXPECT_EQ(MonthFromName("Mar", true), 0);
  EXPECT_STREQ(MonthAbbreviation(2), "Feb");
  EXPECT_EQ(MonthAbbreviation(0), nullptr);
  EXPECT_EQ(MonthAbbreviation(13), nullptr);
}

TEST(Calendar, DayMonthYearTextFromTheRecordDate) {
  const struct {
    const char* date;
    bool century;
    std::string text;
  } cases[] = {
      {"03/04/98", false, "04-Mar-98"}, {"03/04/98", true, "04-Mar-1998"}, {"12/31/05", true, "31-Dec-2005"},
      {"13/01/99", false, "01-mmm-99"},  // no such month: the placeholder stays
      {"03/04", false, "04-Mar-"},       // a short date ends the text at its NUL
  };
  for (const auto& c : cases) {
    RawFileHeader h;
    InitFileHeader(h);
    SetFieldText(h.measure_date, c.date);
    EXPECT_EQ(DayMonthYearText(h, c.century), c.text) << c.date;
  }
}

}  // namespace
}  // namespace talvor
