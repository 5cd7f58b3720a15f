#include "core/view/page_layout.h"

#include <algorithm>

#include "core/cformat.h"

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

PrintLayout MakePrintLayout(int64_t page_height, int64_t header_height, int64_t plot_height, int64_t row_height,
                            int64_t rows) {
  PrintLayout layout;
  layout.rows = std::max<int64_t>(rows, 0);
  row_height = std::max<int64_t>(row_height, 1);
  const int64_t body = std::max<int64_t>(page_height - std::max<int64_t>(header_height, 0), 0);
  // A row taller than the page still gets a page of its own.
  layout.rows_per_page = std::max<int64_t>(body / row_height, 1);
  // The plot takes its height when a few rows still fit beside it;
  // otherwise the page has no room for a plot at all.
  if (plot_height > 0 && plot_height + 2 * row_height <= body) layout.plot_height = plot_height;
  layout.rows_first_page = (body - layout.plot_height) / row_height;
  if (layout.plot_height == 0) layout.rows_first_page = layout.rows_per_page;
  return layout;
}

int64_t PrintPageCount(const PrintLayout& layout) {
  const int64_t rest = layout.rows - layout.rows_first_page;
  if (rest <= 0) return 1;
  return 1 + (rest + layout.rows_per_page - 1) / layout.rows_per_page;
}

RowSpan PageRows(const PrintLayout& layout, int64_t page) {
  int64_t first = 0, count = layout.rows_first_page;
  if (page > 1) {
    first = layout.rows_first_page + (page - 2) * layout.rows_per_page;
    count = layout.rows_per_page;
  }
  if (page < 1 || first >= layout.rows || count <= 0) return {0, -1};
  return {first, std::min(first + count, layout.rows) - 1};
}

std::string RangeHeaderText(int range, int range_count) {
  if (range_count <= 1) return {};
  return "Range " + std::to_string(range) + " of " + std::to_string(range_count);
}

std::string PageHeaderText(int64_t page, int64_t page_count) {
  return "page " + GroupDigits(page) + " of " + GroupDigits(page_count);
}

std::string ManyPagesPrintQuestion(const std::string& name, int64_t pages) {
  return name + " prints on " + GroupDigits(pages) + " pages.\n\nPrint all " + GroupDigits(pages) + " pages?";
}

std::string ManyPagesPreviewQuestion(const std::string& name, int64_t pages) {
  return name + " prints on " + GroupDigits(pages) + " pages; a preview of all of them takes long to prepare.\n\n" +
         "Preview the first " + GroupDigits(kManyPrintPages) + " pages? (Print can print any range of pages.)";
}

}  // namespace talvor
