#include "formats/common/number_columns.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace talvor {
namespace {

bool ExactInFloat(double v) { return std::fabs(v) <= FLT_MAX && static_cast<double>(static_cast<float>(v)) == v; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void NumberColumns::Add(const double* values, int n) {
  if (rows_ == 0) common_width_ = n;
  if (widths_.empty() && n != common_width_) widths_.assign(static_cast<std::size_t>(rows_), static_cast<int8_t>(common_width_));
  if (!widths_.empty()) widths_.push_back(static_cast<int8_t>(n));
  while (static_cast<int>(columns_.size()) < n) columns_.emplace_back(rows_);
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    if (i < n) columns_[static_cast<std::size_t>(i)].Add(values[i]);
    else columns_[static_cast<std::size_t>(i)].Skip();
  }
  ++rows_;
}

int NumberColumns::Width(int64_t row) const {
  return widths_.empty() ? common_width_ : widths_[static_cast<std::size_t>(row)];
}

void NumberColumns::Column::Add(double v) {
  if (kind_ == Kind::kConstant && (!has_constant_ || SameBits(v, constant_))) {
    has_constant_ = true;
    constant_ = v;
  } else if (kind_ == Kind::kFloat && ExactInFloat(v)) {
    floats_.push_back(static_cast<float>(v));
  } else if (kind_ == Kind::kDouble) {
    doubles_.push_back(v);
  } else {
    Widen(v);
  }
  ++held_;
}

void NumberColumns::Column::Skip() {
  if (kind_ == Kind::kFloat) floats_.push_back(0.0f);
  else if (kind_ == Kind::kDouble) doubles_.push_back(0.0);
  ++held_;
}

// v does not fit the column's kind: the values so far move to the next
// kind that holds them and v.
void NumberColumns::Column::Widen(double v) {
  const std::size_t held = static_cast<std::size_t>(held_);
  if (kind_ == Kind::kConstant && ExactInFloat(constant_) && ExactInFloat(v)) {
    floats_.assign(held, static_cast<float>(constant_));
    floats_.push_back(static_cast<float>(v));
    kind_ = Kind::kFloat;
    return;
  }
  if (kind_ == Kind::kConstant) doubles_.assign(held, constant_);
  else doubles_.assign(floats_.begin(), floats_.end());
  floats_ = std::vector<float>();
  doubles_.push_back(v);
  kind_ = Kind::kDouble;
}

double NumberColumns::Column::At(int64_t row) const {
  const std::size_t i = static_cast<std::size_t>(row - first_row_);
  switch (kind_) {
    case Kind::kConstant: return constant_;
    case Kind::kFloat: return static_cast<double>(floats_[i]);
    case Kind::kDouble: return doubles_[i];
  }
  return 0;
}

}  // namespace talvor
