#include "ui/view/page_layout.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

struct PageCase {
  int64_t row_height, lines, page_height, pages;
};

TEST(PageLayout, LastPageFollowsListingHeight) {
  const PageCase cases[] = {
      {50, 1090, 6600, 9},    // 1,000 points: 54,500 px over 6,600 px pages
      {50, 132, 6600, 2},     // 42 points fill page 1 exactly: page 2 holds what falls below
      {50, 90, 6600, 1},      // no data: the header fits one page
      {50, 131, 6600, 1},     // one pixel-row short of a full page
      {16, 1000090, 1000, 16002},  // a million points
  };
  for (const PageCase& c : cases)
    EXPECT_EQ(PrintPageCount(c.row_height, c.lines, c.page_height), c.pages)
        << c.row_height << " x " << c.lines << " on " << c.page_height;
}

TEST(PageLayout, DegeneratePagesPrintOnePage) {
  EXPECT_EQ(PrintPageCount(50, 1090, 0), 1);
  EXPECT_EQ(PrintPageCount(50, 1090, -5), 1);
  EXPECT_EQ(PrintPageCount(0, 1090, 6600), 1);
}

TEST(PageLayout, LargeListingsDoNotOverflow) {
  // 2^31 lines at 100 px each overflow 32 bits; the count must stay exact.
  EXPECT_EQ(PrintPageCount(100, int64_t{1} << 31, 6600), (int64_t{100} << 31) / 6600 + 1);
}

TEST(PageLayout, PageBandsFollowEachOther) {
  EXPECT_EQ(PageBandTop(1, 6600), 0);
  EXPECT_EQ(PageBandTop(2, 6600), 6600);
  EXPECT_EQ(PageBandTop(9, 6600), 8 * 6600);
}

TEST(PageLayout, BandCoversRowsCutAtItsEdges) {
  // Rows of 50 px; a 6,600 px band starting at 6,600: row 131 ends at
  // 6,600 (not in it), row 132 starts at 6,600; row 263 is cut at 13,200.
  RowSpan span = RowsInBand(6600, 6600, 50, 1090);
  EXPECT_LE(span.first, 132);
  EXPECT_GE(span.first, 131);
  EXPECT_EQ(span.last, 263);
  // The first band always includes row 0, drawn one pixel down.
  span = RowsInBand(0, 100, 50, 1090);
  EXPECT_EQ(span.first, 0);
  EXPECT_EQ(span.last, 1);
  // A band below the last row touches nothing.
  span = RowsInBand(60000, 6600, 50, 1090);
  EXPECT_LT(span.last, span.first);
  // The last band stops at the last row.
  span = RowsInBand(54000, 6600, 50, 1090);
  EXPECT_EQ(span.last, 1089);
}

}  // namespace
}  // namespace talvor
