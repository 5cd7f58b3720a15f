#include "formats/common/number_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace talvor {
namespace {

void AddAll(NumberColumns& table, const std::vector<std::vector<double>>& rows) {
  for (const std::vector<double>& row : rows) table.Add(row.data(), static_cast<int>(row.size()));
}

// Every value reads back bit for bit, whichever way its column holds it:
// one value throughout, float32-exact values, others, and a column that
// moves from one kind to the next part way down.
TEST(NumberColumns, GivesBackEveryValueAsAdded) {
  const std::vector<std::vector<double>> rows = {
      {96, 1, 10.0001, 5, 122, -0.0, 1e300},
      {96, 1, 10.0103, 5, 118, 0.0, 1e300},
      {96, 1, 10.0205, 5.5, 0.1, -0.0, 1e300},
      {96, 1, 10.0307, 6, 3e38, 0.0, 2},
  };
  NumberColumns table;
  AddAll(table, rows);
  ASSERT_EQ(table.rows(), 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(table.Width(static_cast<int64_t>(i)), 7);
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      const double got = table.At(static_cast<int64_t>(i), static_cast<int>(c));
      EXPECT_EQ(got, rows[i][c]) << i << "," << c;
      EXPECT_EQ(std::signbit(got), std::signbit(rows[i][c])) << i << "," << c;
    }
  }
}

// Rows of different widths keep their own width; a row that is not
// numbers reads as width -1.
TEST(NumberColumns, KeepsEachRowsWidth) {
  NumberColumns table;
  AddAll(table, {{1, 2, 3}, {4, 5}, {6, 7, 8, 9.5}});
  table.Add(nullptr, -1);
  ASSERT_EQ(table.rows(), 4);
  EXPECT_EQ(table.Width(0), 3);
  EXPECT_EQ(table.Width(1), 2);
  EXPECT_EQ(table.Width(2), 4);
  EXPECT_EQ(table.Width(3), -1);
  EXPECT_EQ(table.At(0, 2), 3);
  EXPECT_EQ(table.At(1, 1), 5);
  EXPECT_EQ(table.At(2, 2), 8);
  EXPECT_EQ(table.At(2, 3), 9.5);
}

}  // namespace
}  // namespace talvor
