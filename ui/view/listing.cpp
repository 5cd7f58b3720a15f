#include "ui/view/listing.h"

#include "core/cformat.h"
#include "core/document.h"

namespace talvor {

// Placeholder rows until the full listing is written.
ListingModel::ListingModel(const CTalvorDoc& doc) : doc_(doc), points_(doc.HasData() ? doc.point_count : 0) {}

int64_t ListingModel::RowCount() const { return kListingHeaderRows + points_; }

double ListingModel::PositionOf(int64_t point) const {
  double x = doc_.range_header.two_theta_start;
  for (int64_t i = 0; i < point; ++i) x += doc_.range_header.step_size;
  return x;
}

std::string ListingModel::Row(int64_t row) const {
  if (row < kListingHeaderRows) return {};
  int64_t i = row - kListingHeaderRows;
  return CFormat("%2.4f   %5.0f", PositionOf(i), static_cast<double>(doc_.data()[i]));
}

std::vector<ListingLine> BuildListing(const CTalvorDoc& doc) {
  ListingModel model(doc);
  std::vector<ListingLine> rows;
  for (int64_t r = 0; r < model.RowCount(); ++r) rows.push_back({r, model.Row(r)});
  return rows;
}

}  // namespace talvor
