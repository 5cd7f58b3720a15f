#include "core/anodes.h"

#include <cctype>
#include <cmath>

namespace talvor {
namespace {

constexpr AnodeLines kAnodes[] = {
    {"Ag", 0.0, 0.55941, 0.0, 0.0},
    {"Cu", 1.54184, 1.54056, 1.54439, 1.39222},
    {"Cr", 2.29092, 2.2897, 2.29361, 2.08487},
    {"Co", 1.79021, 1.78897, 1.79285, 1.62079},
    {"Fe", 1.93728, 1.93604, 1.93998, 1.75661},
    {"Mo", 0.71069, 0.7093, 0.71359, 0.63229},
    {"Ni", 0.0, 1.65791, 0.0, 0.0},
    {"W", 0.0, 0.20899, 0.0, 0.0},
};

bool SameSymbol(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::span<const AnodeLines> AnodeTable() { return kAnodes; }

const AnodeLines* FindAnode(std::string_view symbol) {
  for (const AnodeLines& a : kAnodes)
    if (SameSymbol(symbol, a.symbol)) return &a;
  return nullptr;
}

const AnodeLines* AnodeOfAlpha1(double alpha1) {
  for (const AnodeLines& a : kAnodes)
    if (std::fabs(alpha1 - a.alpha1) < 0.01) return &a;
  return nullptr;
}

}  // namespace talvor
