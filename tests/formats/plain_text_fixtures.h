// Small files of the plain refinement and instrument text formats, built
// from their layout descriptions, for the readers' tests, the truncation
// and foreign-file tables and the fuzzers' seeds.
#pragma once

#include <string>

namespace talvor::test::plain {

// RIET7: a plain file of start, step, end and five counts.
inline std::string Riet7() { return "10.0 0.5 12.0\n  101  102  103  104  105\n"; }

// ILL D1A5: title, ident and monitor lines, then counts and their esds.
inline std::string D1a5() {
  return "D1A5 Title: 1.9114 A  test sample\n     Ident:   14113 to  14122\n1.9114 A test sample   2theta\n"
         "     5     -1.000   100.018    1  100000.0       0.0\n  -10.0000    0.1000   -9.6000\n"
         "     0.8     0.3   101.5   102.0   103.0\n    7.56    7.66    7.52    8.13    7.58\n";
}

// PSI DMC: title, "key=value" items, the scan line with a monitor and text.
inline std::string PsiDmc() {
  return "HRPT, test sample,a4=3.0\nlambda=  1.49400, T= 300.000, dT=  0.000, Date=2001-06-16 06:25:59\n"
         "   2.948   0.050   3.148 18000000., sample=\"test\"\n   7444.   7639.   7731.   7762.   7479.\n"
         "    86.3    87.4    87.9    88.1    86.5\n";
}

// Fit2D / Dioptas .chi of five points along the axis the label names.
inline std::string Chi(const std::string& x_label = "2-Theta Angle (Degrees)") {
  return "C:\\data\\image_001.tif: 2-theta\n" + x_label +
         "\nIntensity\n       5\n"
         " 1.0000000E+01  1.0100000E+02\n 1.0100000E+01  1.0212345E+02\n 1.0200000E+01  1.0300000E+02\n"
         " 1.0300000E+01  1.0400000E+02\n 1.0400000E+01  1.0500000E+02\n";
}

// Rigaku ASC: a 2theta/theta scan of two blocks of five counts.
inline std::string Asc() {
  const std::string block =
      "*BEGIN\r\n*GROUP\t\t=  0\r\n*START\t\t=  10\r\n*STOP\t\t=  10.08\r\n*STEP\t\t=  0.02\r\n"
      "*SPEED\t\t=  0.5\r\n*KV\t\t=  40\r\n*MA\t\t=  30\r\n*COUNT\t\t=  5\r\n101, 102, 103, 104\r\n105\r\n*END\r\n\r\n";
  return "*TYPE\t\t=  Raw\r\n*CLASS\t\t=  ASCII CLASS\r\n*SAMPLE\t\t=  quartz\r\n*COMMENT\t=  test\r\n"
         "*DATE\t\t=  12-Jul-17 17:31\r\n*SCAN_AXIS\t=  2theta/theta\r\n*TARGET\t\t=  29\r\n"
         "*WAVE_LENGTH1\t=  1.54059\r\n*WAVE_LENGTH2\t=  1.54441\r\n*SPEED_DIM\t=  sec./step\r\n"
         "*SEC_COUNT\t=  2\r\n*MEMO\t\t=  memo\r\n\r\n" +
         block + block + "*EOF\r\n";
}

// Seifert NJA: three tilts of four beta positions.
inline std::string Nja() {
  std::string text =
      "#MeasParameter\r\n&Sample=S1\r\n&Operator=USER_1\r\n&Anode=Cu\t&Filter=Ni\t&kV=40\t&mA=30\r\n\r\n"
      "#TextureParameter\r\n&H=1\t&K=1\t&L=1\r\n&AlphaStart=0.000\t&AlphaEnd=10.000\t&AlphaStep=5.000\r\n"
      "&BetaStart=0.000\t&BetaEnd=270.000\t&BetaStep=90.000\r\n&2Theta=38.400\t&Window=0.000\r\n&Time=2.0\r\n"
      "\r\n#Values\r\n&NoValues=12\r\n";
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 4; ++b)
      text += "  " + std::to_string(a * 5) + ".000\t" + std::to_string(b * 90) + ".000\t" +
              std::to_string(101 + a * 4 + b) + ".500\t 20.000\r\n";
  return text;
}

// Seifert NJA scan file: two omega scans at two 2-theta drive positions.
inline std::string NjaScans() {
  std::string text = "#MeasParameter\r\n&Sample=film\r\n&Anode=Cu\r\n&NumScans=2\r\n";
  for (int scan = 0; scan < 2; ++scan) {
    text += "#ScanTableParameter\r\n&Axis=O\t&Task=Drive\t&Pos=" + std::to_string(10 + scan) +
            ".000\r\n&ScanAxis=T\r\n#Values\r\n&NoValues=3\r\n";
    for (int i = 0; i < 3; ++i)
      text += "  " + std::to_string(20 + i) + ".500\t" + std::to_string(100 * (scan + 1) + i) + "\r\n";
  }
  return text;
}

// Sietronics CPI: the fixed header lines, SCANDATA and a count per line.
inline std::string Cpi() {
  return "SIETRONICS XRD SCAN\r\n10.00\r\n10.08\r\n0.020\r\nCu\r\n1.54056\r\n14-7-2021\r\n0.600\r\nquartz sample\r\n"
         "SCANDATA\r\n101\r\n102\r\n103\r\n104\r\n105\r\n";
}

// XFIT XDD: a comment, start, step and end, then the counts.
inline std::string Xdd() { return "/* quartz, Cu\n   second line */\n10.0 0.02 10.08\n 101 102 103 104 105\n"; }

// FullProf free format: comments, a lambda line, start, step and stop.
inline std::string FullProf() {
  return "! FullProf data, quartz\n! Temp = 295.0\nlambda 1.54056\n10.0 0.02 10.08 quartz\n 101 102 103 104 105\n";
}

// DBWS: start, step, end and title, then eight 8-character slots a line
// with the angle of the line's last point from column 65.
inline std::string Dbws() {
  std::string title = "quartz";
  title.resize(40, ' ');
  std::string text = " 10.000   0.020  10.180 " + title + "  10.000\r\n";
  for (int line = 0; line < 2; ++line) {
    std::string row;
    const int first = line * 8, last = line == 0 ? 7 : 9;
    for (int i = first; i <= last; ++i) {
      const std::string count = std::to_string(101 + i);
      row += std::string(7 - count.size(), ' ') + count + " ";
    }
    row.resize(64, ' ');
    text += row + (line == 0 ? "  10.140" : "  10.180") + "\r\n";
  }
  return text;
}

// Jade MDI: the "DIF" first line, then two scans, each a scan line and its
// counts eight to a line.
inline std::string Mdi() {
  return "08/27/13 10:11  DIF: quartz, Cu\r\n"
         "   10.00   0.02   1.0  Cu  1.540562   10.18   10  A\r\n"
         "   101   102   103   104   105   106   107   108\r\n   109   110\r\n"
         "   20.00   0.05   2.0  Cu  1.540562   20.20   5\r\n   201   202   203   204   205\r\n";
}

// Seifert VAL: the FilePar header lines, then two scans, each its BerPar
// block of twelve lines and a count a line.
inline std::string ValScan(int number, const std::string& start, const std::string& end, const std::string& step,
                           int points, int first_count) {
  std::string text = "BerPar" + std::to_string(number) + "\r\nTT\r\n" + start + "\r\n" + end + "\r\n" + step +
                     "\r\nT\r\n2.5\r\n0\r\n" + std::to_string(points) + "\r\n0\r\n0\r\n0\r\n0\r\n";
  for (int i = 0; i < points; ++i) text += std::to_string(first_count + i) + "\r\n";
  return text;
}

inline std::string Val() {
  return "FilePar\r\nquartz\r\n1\r\n0\r\n\r\n\r\nCu\r\n40\r\n30\r\n\r\n2\r\n" +
         ValScan(1, "10.000", "10.080", "0.020", 5, 101) + ValScan(2, "20.000", "20.200", "0.050", 5, 201);
}

}  // namespace talvor::test::plain
