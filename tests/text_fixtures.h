// Text fixtures: RAS scans and the keyword section of a UDF file. Shared by
// the reader tests and the truncation table.
#pragma once

#include <string>

namespace talvor::test {

namespace ras {

// One scan of a RAS file: header keys, then rows.
inline std::string Scan(const std::string& keys, const std::string& rows, bool closed = true) {
  std::string text = "*RAS_HEADER_START\r\n" + keys + "*RAS_HEADER_END\r\n*RAS_INT_START\r\n" + rows;
  if (closed) text += "*RAS_INT_END\r\n";
  return text;
}

// A whole file around its scans; without the closing line when end is false.
inline std::string File(const std::string& scans, bool end = true) {
  return "*RAS_DATA_START\r\n" + scans + (end ? "*RAS_DATA_END\r\n" : "");
}

inline const char kKeys[] =
    "*FILE_SAMPLE \"Quartz\"\r\n*FILE_OPERATOR \"lab\"\r\n*FILE_MEMO \"first\"\r\n*FILE_COMMENT \" \"\r\n"
    "*HW_XG_TARGET_NAME \"Co\"\r\n*HW_XG_WAVE_LENGTH_ALPHA1 \"1.788965\"\r\n"
    "*HW_XG_WAVE_LENGTH_ALPHA2 \"1.792850\"\r\n*HW_XG_WAVE_LENGTH_BETA \"1.620790\"\r\n"
    "*MEAS_COND_XG_VOLTAGE \"40.0000\"\r\n*MEAS_COND_XG_CURRENT \"30.0000\"\r\n"
    "*MEAS_SCAN_AXIS_X \"2-Theta/Omega\"\r\n*MEAS_SCAN_MODE \"CONTINUOUS\"\r\n"
    "*MEAS_SCAN_SPEED \"2.0\"\r\n*MEAS_SCAN_SPEED_UNIT \"deg/min\"\r\n*MEAS_SCAN_STEP \"0.02\"\r\n"
    "*MEAS_SCAN_START_TIME \"07/14/2021 09:05:03\"\r\n*MEAS_COND_AXIS_NAME-4 \"Chi\"\r\n"
    "*MEAS_COND_AXIS_POSITION-4 \"45.0\"\r\n";

inline const char kRows[] = "10.00 100 1\r\n10.02 110.5 1\r\n10.04 120 1\r\n";

}  // namespace ras

namespace udf {

// Keywords of a 2-theta scan from 10 to 20 in steps of 0.02 (501 points).
inline const char kKeywords[] =
    "SampleIdent,Test ,/\n"
    "DataAngleRange,  10.0000,  20.0000,/\n"
    "ScanStepSize, 0.02,/\n"
    "RawScan\n";

}  // namespace udf

}  // namespace talvor::test
