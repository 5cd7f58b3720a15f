// Rows of numbers held column by column, as compactly as their values
// allow: a column that keeps one value holds it once, one whose values are
// all exact in float32 takes four bytes a row, any other eight. For rows
// whose columns are named only after them (BRML gives a route's DataViews
// after its Datum rows), so that the rows cost what their numbers cost, not
// what their text costs.
#pragma once

#include <cstdint>
#include <vector>

namespace talvor {

class NumberColumns {
 public:
  // Appends a row of n numbers; n = -1 marks a row that is not numbers.
  void Add(const double* values, int n);
  int64_t rows() const { return rows_; }
  // The row's count of numbers (-1 for a row that is not numbers).
  int Width(int64_t row) const;
  // The number in a column of a row; column < Width(row).
  double At(int64_t row, int column) const { return columns_[static_cast<std::size_t>(column)].At(row); }

 private:
  class Column {
   public:
    explicit Column(int64_t first_row) : first_row_(first_row) {}
    // The value of the next row, or none for a narrower row.
    void Add(double v);
    void Skip();
    double At(int64_t row) const;

   private:
    enum class Kind : uint8_t { kConstant, kFloat, kDouble };
    void Widen(double v);
    int64_t first_row_;  // earlier rows are narrower
    int64_t held_ = 0;   // rows from first_row_ on
    Kind kind_ = Kind::kConstant;
    bool has_constant_ = false;
    double constant_ = 0;
    std::vector<float> floats_;
    std::vector<double> doubles_;
  };

  std::vector<Column> columns_;
  std::vector<int8_t> widths_;  // per row, only once rows differ in width
  int common_width_ = 0;
  int64_t rows_ = 0;
};

}  // namespace talvor
