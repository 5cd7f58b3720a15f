// X-ray tube anodes and their emission lines in Angstrom, one table for
// every format that names an anode from its wavelength or fills the
// wavelengths from its name.
#pragma once

#include <span>
#include <string_view>

namespace talvor {

struct AnodeLines {
  const char* symbol;
  double alpha_average;  // 0 where the table gives only K-alpha1
  double alpha1;
  double alpha2;
  double beta;
  bool all_lines_known() const { return alpha2 > 0.0; }
};

// In the order a wavelength is matched: Ag, Cu, Cr, Co, Fe, Mo, Ni, W.
std::span<const AnodeLines> AnodeTable();

// The anode of this symbol, any letter case; null when there is none.
const AnodeLines* FindAnode(std::string_view symbol);

// The first anode whose K-alpha1 lies within 0.01 A of alpha1; null when
// none does. The windows of the table do not overlap.
const AnodeLines* AnodeOfAlpha1(double alpha1);

}  // namespace talvor
