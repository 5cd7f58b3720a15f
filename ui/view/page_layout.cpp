#include "ui/view/page_layout.h"

#include <algorithm>

namespace talvor {

int64_t PrintPageCount(int64_t row_height, int64_t lines, int64_t page_height) {
  if (page_height <= 0 || row_height <= 0 || lines <= 0) return 1;
  return (row_height * lines) / page_height + 1;
}

int64_t PageBandTop(int64_t page, int64_t page_height) { return (std::max<int64_t>(page, 1) - 1) * page_height; }

RowSpan RowsInBand(int64_t top, int64_t height, int64_t row_height, int64_t row_count) {
  if (row_height <= 0 || height <= 0 || row_count <= 0) return {0, -1};
  // A row r covers [r x h, (r + 1) x h), except row 0, which starts one
  // pixel lower: looking one pixel above the band catches its last pixel.
  int64_t first = top <= 1 ? 0 : (top - 1) / row_height;
  int64_t bottom = top + height;  // exclusive
  if (bottom <= 0) return {0, -1};
  int64_t last = std::min<int64_t>(row_count - 1, (bottom - 1) / row_height);
  if (first > last) return {0, -1};
  return {first, last};
}

}  // namespace talvor
