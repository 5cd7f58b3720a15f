// How the listing falls onto printed pages: every page shows one band of
// the listing as tall as the page's printable height, and a row that
// crosses a band's edge is cut, part of it on each page.
#pragma once

#include <cstdint>

namespace talvor {

// The last page of a listing of `lines` rows of height `row_height`, on
// pages `page_height` device pixels tall: (row_height x lines) / page_height
// + 1, the remainder dropped. A page of no height (a printer that reports
// none) prints everything on page 1. The first page is 1.
int64_t PrintPageCount(int64_t row_height, int64_t lines, int64_t page_height);

// The top of page n's band in listing coordinates: (n - 1) x page_height.
int64_t PageBandTop(int64_t page, int64_t page_height);

// The rows a band [top, top + height) touches, first and last inclusive,
// for rows placed at y = row x row_height (row 0 at y = 1). last < first
// when none does. Lets the drawing format only the rows it shows.
struct RowSpan {
  int64_t first;
  int64_t last;
};
RowSpan RowsInBand(int64_t top, int64_t height, int64_t row_height, int64_t row_count);

}  // namespace talvor
