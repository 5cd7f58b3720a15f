// What the readers of the plain refinement and instrument text files share
// (RIET7, XDD, FullProf, DBWS, CPI, MDI, Fit2D .chi, Rigaku ASC, Seifert NJA
// and VAL): lines of a text held in memory, numbers separated by blanks or
// commas, a probe's look at the start of a file, and turning the numbers read
// into a range with its listed positions, uncertainties, precise values and
// the warning for a file that ends early.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec.h"
#include "core/measurement.h"

namespace talvor::plain_text {

// Splits a text into lines without their ends (LF, CR LF or a lone CR).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line);
  // The next line without taking it; false at the end.
  bool Peek(std::string_view& line) const;
  int64_t number() const { return number_; }  // of the line last taken
  bool at_end() const { return pos_ >= text_.size(); }
  std::string_view rest() const { return at_end() ? std::string_view() : text_.substr(pos_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int64_t number_ = 0;
};

std::string_view Trim(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
// Upper-case ASCII copy, for keys compared without letter case.
std::string Upper(std::string_view s);

// One number, the whole token; a decimal comma is not taken.
bool Number(std::string_view token, double& value);

// The numbers of a line (separated by blanks, tabs or commas), appended to
// out. Stops at the first token that is not a number: returns how many were
// read, and sets *rest (when given) to what follows.
std::size_t LeadingNumbers(std::string_view line, std::vector<double>& out, std::string_view* rest = nullptr);
// True when every token of the line is a number (and there is one at least).
bool AllNumbers(std::string_view line, std::size_t* count = nullptr);

// Points described by start, step and end: (end - start) / step + 1 when
// that is a whole number (within a hundredth, as printed values allow) of
// at least min_points; -1 otherwise.
int64_t PointsOf(double start, double step, double end, int64_t min_points = 2);

// The first bytes of the file, for a probe (the file is read from its start;
// its position is left at 0), ending at a line end when the file is
// longer. An error number or 0.
int ReadHead(SourceFile& file, std::string& head, std::size_t window = 64 * 1024);
// A NUL byte or other control characters no text file holds.
bool LooksBinary(std::string_view head);

// The file's text, for a reader: kStop with the failure when it is larger
// than the largest any such file is.
ReadStatus LoadText(SourceFile& file, std::string& text, ReadContext& ctx);

// A file's number into a record field: float32 saturates at infinity, an
// integer field at its range (values beyond either hold no measurement).
float ToFloat(double value);
int32_t ToInt32(double value);

void AddItem(SourceHeader& header, std::string key, std::string_view value, std::string unit = "");
std::string Shown(std::string_view text);
// The 1-based number of the line of text that `at` points into.
int64_t LineNumberAt(std::string_view text, const char* at);  // a line quoted in a message: short, one line

// A range being built: header, intensities, and what the file lists beside.
struct Scan {
  RawRangeHeader header{};
  std::vector<double> y;
  std::vector<double> x;    // listed positions, or empty
  std::vector<double> esd;  // uncertainties, or empty
  AxisKind axis = AxisKind::kFromScanType;
  SourceHeader items;
  int64_t declared = -1;  // points the file promises, or -1
  bool next_scan_follows = false;  // the counts end at the next scan's start, not the file's end

  Scan();
};

// Adds the scan to m: float32 values, the doubles where they hold more,
// listed positions with start and step where even, the declared count and
// the warning "file ends after N of M points", or "the next scan begins
// after N of M points" (after "where: " when where is given). A scan of no point is added as it is: the caller
// decides whether the file may hold one.
void AddScan(Scan&& scan, Measurement& m, ReadContext& ctx, const std::string& where = "");

}  // namespace talvor::plain_text

namespace talvor::plain_text {

// Numbers line after line (blank lines passed over) up to the first line
// that holds anything else, which is left as stop (empty at the end of the
// text). At most `most` numbers are kept; the count seen is returned.
int64_t NumberBlock(Lines& lines, std::vector<double>& out, std::string_view& stop, int64_t most = INT64_MAX);

}  // namespace talvor::plain_text
