// Powder CIF (pdCIF): CIF text whose data blocks hold a diffraction
// pattern as a loop of _pd_meas_* or _pd_proc_* items. A block's pattern
// is the loop that holds the counts or intensities (_pd_meas_counts_total,
// _pd_meas_intensity_total, _pd_proc_intensity_total or
// _pd_proc_intensity_net); its positions come from a column of the same
// loop (_pd_meas_2theta_scan, _pd_proc_2theta_corrected, or time of flight,
// d-spacing or Q), kept as listed where they are not evenly spaced, or else
// from the block's _pd_meas_2theta_range_min/max/inc (or _pd_proc_...).
// Every block with a pattern is one range; its items are its source
// header. Patterns over energy or detector position are refused.
// Intensities may carry their standard uncertainty in parentheses
// ("4546(67)"), which is kept.
// Based on the CIF 1.1 syntax and the pdCIF dictionary, and on the
// descriptions of the layout in GSAS-II (imports/G2pwd_CIF.py) and xylib
// (xylib/pdcif.cpp).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/held_values.h"
#include "formats/registry.h"
#include "formats/common/scan_grid.h"
#include "formats/common/text_buffer.h"

namespace talvor {
namespace {

constexpr std::size_t kProbeWindow = 64 * 1024;
constexpr int64_t kLargestFile = int64_t{1} << 30;
// Rows of a non-pattern loop kept for the header (wavelength loops).
constexpr std::size_t kRowsKept = 2;

// Intensity items, most raw first.
constexpr std::string_view kIntensityTags[] = {"_pd_meas_counts_total", "_pd_meas_intensity_total",
                                               "_pd_proc_intensity_total", "_pd_proc_intensity_net"};
constexpr std::string_view kTwoThetaTags[] = {"_pd_meas_2theta_scan", "_pd_proc_2theta_corrected"};
// Columns of the other axes; those with an axis kind are read as such, the
// others (energy, detector position) are refused.
struct OtherAxis {
  std::string_view tag;
  const char* words;
  AxisKind kind;
};
constexpr OtherAxis kOtherAxes[] = {
    {"_pd_meas_time_of_flight", "time of flight", AxisKind::kTimeOfFlight},
    {"_pd_proc_d_spacing", "d-spacing", AxisKind::kDSpacing},
    {"_pd_proc_recip_len_q", "Q (reciprocal length)", AxisKind::kQ},
    {"_pd_proc_energy_incident", "energy", AxisKind::kFromScanType},
    {"_pd_meas_position", "detector position", AxisKind::kFromScanType},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A CIF number; an esd in parentheses after it is dropped.
bool CifNumber(std::string_view token, double& value) {
  std::size_t paren = token.find('(');
  if (paren != std::string_view::npos) token = token.substr(0, paren);
  return ParseNumber(token, value);
}

// The standard uncertainty in parentheses after a CIF number, in units of
// its last digit ("4546(67)" 67, "3951.3(12)" 1.2); -1 when it has none.
double CifUncertainty(std::string_view token) {
  const std::size_t open = token.find('(');
  const std::size_t close = token.find(')', open);
  if (open == std::string_view::npos || close == std::string_view::npos || close == open + 1) return -1;
  double digits = 0;
  if (!ParseNumber(token.substr(open + 1, close - open - 1), digits) || digits < 0) return -1;
  std::string_view number = token.substr(0, open);
  const std::size_t e = number.find_first_of("eE");
  int exponent = 0;
  if (e != std::string_view::npos) {
    double ex = 0;
    if (!ParseNumber(number.substr(e + 1), ex) || std::fabs(ex) > 300) return -1;
    exponent = static_cast<int>(ex);
    number = number.substr(0, e);
  }
  const std::size_t point = number.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(number.size() - point - 1);
  // Most values give a few decimals and no exponent: a division by an exact
  // power of ten, read from a table.
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (exponent == 0 && decimals < 10) return digits / kTens[decimals];
  return digits * std::pow(10.0, exponent - decimals);
}

// A CIF number in its usual form, "-12.345" or "4546(67)", read in one
// pass from p up to the blank or end after it: the same value and
// uncertainty (-1 when none is given) as CifNumber and CifUncertainty give
// (a mantissa of at most 15 digits divided by an exact power of ten).
// Returns where the number ends, or null for any other form, which those
// then read.
const char* PlainCifNumber(const char* p, const char* end, double& value, double& su) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  uint64_t mantissa = 0;
  int digits = 0, decimals = -1;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (*p == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 15) return nullptr;
  const int places = decimals < 0 ? 0 : decimals;
  // Whole counts, the most common values, need no division.
  value = places == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / kTens[places];
  if (negative) value = -value;
  su = -1;
  if (p == end || IsSpace(*p)) return p;
  if (*p != '(' || places >= 10) return nullptr;
  uint64_t units = 0;
  int su_digits = 0;
  for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++su_digits) units = units * 10 + static_cast<uint64_t>(*p - '0');
  if (p == end || *p != ')' || su_digits == 0 || su_digits > 15) return nullptr;
  ++p;
  if (p < end && !IsSpace(*p)) return nullptr;
  su = places == 0 ? static_cast<double>(units) : static_cast<double>(units) / kTens[places];
  return p;
}

// A value of a pattern loop as the scanner found it: read already when it
// is a plain number.
struct LoopValue {
  std::string_view word;
  bool read = false;
  double number = 0, su = -1;
};

// How many times c occurs in text, eight bytes at a time: each byte lane
// of `lanes` counts its matches, summed before one could pass 255.
std::size_t CountByte(std::string_view text, char c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kOnes = 0x0101010101010101ULL, kPairs = 0x00FF00FF00FF00FFULL;
  const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  std::size_t n = 0, i = 0;
  while (i + 8 <= text.size()) {
    uint64_t lanes = 0;
    for (int k = 0; k < 255 && i + 8 <= text.size(); ++k, i += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      const uint64_t x = word ^ pattern;  // bytes equal to c are zero
      lanes += (~(((x & kLow7) + kLow7) | x | kLow7)) >> 7;  // 1 in each lane that matched
    }
    const uint64_t pairs = (lanes & kPairs) + ((lanes >> 8) & kPairs);
    n += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
  }
  for (; i < text.size(); ++i) n += text[i] == c;
  return n;
}

struct Token {
  enum Kind { End, Data, Loop, Tag, Value, Other } kind = End;
  std::string_view text;
};

// Splits CIF text into tokens: data_ headers, loop_, tags, and values
// (bare, quoted, or ';' text fields).
class CifScanner {
 public:
  explicit CifScanner(std::string_view text) : text_(text) {}

  Token Next() {
    if (has_peeked_) {
      has_peeked_ = false;
      return peeked_;
    }
    return Scan();
  }
  void Unget(const Token& t) {
    peeked_ = t;
    has_peeked_ = true;
  }
  std::size_t lines_left() const { return CountByte(text_.substr(std::min(pos_, text_.size())), '\n'); }

  // The next token when it is a plain bare value, as most in a loop are,
  // read as a number on the way where it is one; false, having passed over
  // blanks only, when Next must tell what it is.
  bool NextPlainValue(LoopValue& v) {
    if (has_peeked_) return false;
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '#': case '\'': case '"': case '_': case ';':
      case 'd': case 'D': case 'l': case 'L': case 's': case 'S': case 'g': case 'G': return false;
      default: break;
    }
    const char* const start = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    const char* stop = PlainCifNumber(start, end, v.number, v.su);
    v.read = stop != nullptr;
    if (!stop)
      for (stop = start; stop < end && !IsSpace(*stop);) ++stop;
    v.word = std::string_view(start, static_cast<std::size_t>(stop - start));
    pos_ += v.word.size();
    return true;
  }

 private:
  Token Scan() {
    SkipBlanks();
    if (pos_ >= text_.size()) return {};
    const char c = text_[pos_];
    if (c == ';' && AtLineStart()) return TextField();
    if (c == '\'' || c == '"') return Quoted(c);
    std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    return Classify(text_.substr(start, pos_ - start));
  }

  static Token Classify(std::string_view word) {
    if (word.front() == '_') return {Token::Tag, word};
    // Most words are values: only these letters can begin a reserved word.
    switch (word.front()) {
      case 'd': case 'D': case 'l': case 'L': case 's': case 'S': case 'g': case 'G': break;
      default: return {Token::Value, word};
    }
    std::string head = Lower(word.substr(0, 5));
    if (head == "data_") return {Token::Data, word.substr(5)};
    if (head == "loop_" && word.size() == 5) return {Token::Loop, word};
    if (head == "save_" || head == "globa" || head == "stop_") return {Token::Other, word};
    return {Token::Value, word};
  }

  bool AtLineStart() const { return pos_ == 0 || text_[pos_ - 1] == '\n'; }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      if (IsSpace(text_[pos_])) {
        ++pos_;
      } else if (text_[pos_] == '#') {
        std::size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end;
      } else {
        return;
      }
    }
  }

  Token TextField() {
    std::size_t end = text_.find("\n;", pos_ + 1);
    if (end == std::string_view::npos) end = text_.size();
    Token t{Token::Value, text_.substr(pos_ + 1, end - pos_ - 1)};
    pos_ = std::min(text_.size(), end + 2);
    return t;
  }

  // A quoted value ends at the same quote followed by a blank.
  Token Quoted(char quote) {
    std::size_t end = pos_ + 1;
    while (end < text_.size() && !(text_[end] == quote && (end + 1 == text_.size() || IsSpace(text_[end + 1]))))
      ++end;
    Token t{Token::Value, text_.substr(pos_ + 1, std::min(end, text_.size()) - pos_ - 1)};
    pos_ = std::min(text_.size(), end + 1);
    return t;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Token peeked_;
  bool has_peeked_ = false;
};

// A loop holding intensities, as far as this reader needs it.
struct PatternLoop {
  std::string intensity_tag;
  std::string x_tag;           // the position column (2-theta or another axis), or empty
  const char* other_axis = nullptr;  // an axis that is not read (energy, detector position)
  AxisKind axis = AxisKind::kFromScanType;  // time of flight, d-spacing, Q; else 2-theta
  std::vector<float> y;
  std::vector<double> precise;  // y as written, once float32 loses digits
  std::vector<double> su;       // the uncertainties in parentheses, once one is given
  std::vector<double> x;
  std::string problem;         // a value that is not a number
  bool short_row = false;
};

struct Block {
  std::string name;
  std::map<std::string, std::string> items;                     // lower-case tag -> value
  SourceHeader in_order;                                        // the items as the file writes them
  std::map<std::string, std::vector<std::string>> loop_values;  // first rows of the other loops
  std::vector<PatternLoop> patterns;
};

int Rank(std::string_view tag) {
  for (std::size_t i = 0; i < std::size(kIntensityTags); ++i)
    if (tag == kIntensityTags[i]) return static_cast<int>(i);
  return -1;
}

// The columns of a pattern loop: which holds y, x, or another axis.
struct Columns {
  int y = -1, x = -1;
};

// The column of another axis, if the tag names one.
const OtherAxis* OtherAxisOf(std::string_view tag) {
  for (const OtherAxis& a : kOtherAxes)
    if (tag == a.tag) return &a;
  return nullptr;
}

Columns PatternColumns(const std::vector<std::string>& tags, PatternLoop& p) {
  Columns c;
  int other = -1;
  int best = 99;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const int rank = Rank(tags[i]);
    if (rank >= 0 && rank < best) {
      best = rank;
      c.y = static_cast<int>(i);
    }
    for (std::string_view t : kTwoThetaTags)
      if (tags[i] == t && c.x < 0) c.x = static_cast<int>(i);
    if (other < 0 && OtherAxisOf(tags[i])) other = static_cast<int>(i);
  }
  if (c.x < 0 && other >= 0) {
    const OtherAxis* a = OtherAxisOf(tags[static_cast<std::size_t>(other)]);
    if (a->kind == AxisKind::kFromScanType) p.other_axis = a->words;
    else {
      p.axis = a->kind;
      c.x = other;
    }
  }
  if (c.y >= 0) p.intensity_tag = tags[static_cast<std::size_t>(c.y)];
  if (c.x >= 0) p.x_tag = tags[static_cast<std::size_t>(c.x)];
  return c;
}

void PatternValue(PatternLoop& p, const Columns& c, int column, const LoopValue& value, std::size_t row) {
  if (column != c.y && column != c.x) return;
  const std::string_view v = value.word;
  const bool plain = value.read;
  double number = value.number, su = plain ? value.su : -1.0;
  if (!plain && !CifNumber(v, number)) {
    if (p.problem.empty())
      p.problem = CFormat("row %zu of the loop gives \"%.*s\" for %s, which is not a number", row + 1,
                          static_cast<int>(std::min<std::size_t>(v.size(), 40)), v.data(),
                          (column == c.y ? p.intensity_tag : p.x_tag).c_str());
    return;
  }
  if (column != c.y) {
    p.x.push_back(number);  // an uncertainty of a position is not kept
    return;
  }
  AddTextValue(p.y, p.precise, number);
  // Uncertainties are kept from the first one given; points without one
  // have none known, which 0 says.
  if (!plain && v.back() == ')') su = CifUncertainty(v);
  if (su >= 0 && p.su.empty()) {
    p.su.reserve(p.y.capacity());
    p.su.assign(p.y.size() - 1, 0.0);
    p.su.push_back(su);
  } else if (!p.su.empty()) {
    p.su.push_back(su < 0 ? 0.0 : su);
  }
}

void ReadLoop(CifScanner& scan, Block& block) {
  std::vector<std::string> tags;
  Token t = scan.Next();
  for (; t.kind == Token::Tag; t = scan.Next()) tags.push_back(Lower(t.text));
  PatternLoop p;
  const Columns c = PatternColumns(tags, p);
  const bool pattern = c.y >= 0;
  if (pattern) {
    // Rows are most often one to a line: room for as many as the lines left.
    const std::size_t rows = scan.lines_left() + 1;
    ReserveLarge(p.y, rows);
    if (c.x >= 0) ReserveLarge(p.x, rows);
  }
  scan.Unget(t);
  std::size_t column = 0, row = 0;  // counted, not divided: this runs per value
  for (LoopValue value;; ++column) {
    if (column == tags.size()) {
      column = 0;
      ++row;
    }
    if (pattern && scan.NextPlainValue(value)) {
      PatternValue(p, c, static_cast<int>(column), value, row);
      continue;
    }
    t = scan.Next();
    if (t.kind != Token::Value || tags.empty()) break;
    if (pattern) PatternValue(p, c, static_cast<int>(column), LoopValue{t.text}, row);
    else if (row < kRowsKept) block.loop_values[tags[column]].emplace_back(t.text);
  }
  scan.Unget(t);
  p.short_row = column != 0;
  if (pattern) block.patterns.push_back(std::move(p));
}

std::vector<Block> ParseBlocks(std::string_view text) {
  std::vector<Block> blocks;
  CifScanner scan(text);
  for (Token t = scan.Next(); t.kind != Token::End; t = scan.Next()) {
    if (t.kind == Token::Data) {
      blocks.emplace_back();
      blocks.back().name = std::string(t.text);
      continue;
    }
    if (blocks.empty()) continue;  // items before the first block belong to none
    if (t.kind == Token::Loop) {
      ReadLoop(scan, blocks.back());
    } else if (t.kind == Token::Tag) {
      Token v = scan.Next();
      if (v.kind == Token::Value) {
        blocks.back().items[Lower(t.text)] = std::string(v.text);
        blocks.back().in_order.push_back({std::string(t.text), std::string(v.text), ""});
      } else {
        scan.Unget(v);
      }
    }
  }
  return blocks;
}

const std::string* Item(const Block& b, const std::string& tag) {
  auto it = b.items.find(tag);
  return it == b.items.end() ? nullptr : &it->second;
}

bool ItemNumber(const Block& b, const std::string& tag, double& value) {
  const std::string* text = Item(b, tag);
  return text && CifNumber(*text, value);
}

// The first rows of a loop column, or the block's single item of that name.
std::vector<double> Numbers(const Block& b, const std::string& tag) {
  std::vector<double> out;
  double v = 0;
  auto it = b.loop_values.find(tag);
  if (it != b.loop_values.end()) {
    for (const std::string& s : it->second)
      if (CifNumber(s, v)) out.push_back(v);
  } else if (ItemNumber(b, tag, v)) {
    out.push_back(v);
  }
  return out;
}

void ReadWavelengths(const Block& b, RawFileHeader& h) {
  if (h.alpha1_wavelength > 0) return;
  std::vector<double> waves = Numbers(b, "_diffrn_radiation_wavelength");
  if (waves.empty() || !(waves[0] > 0)) return;
  h.alpha1_wavelength = waves[0];
  h.alpha_average = waves[0];
  std::vector<double> weights = Numbers(b, "_diffrn_radiation_wavelength_wt");
  if (waves.size() < 2 || weights.size() < 2 || !(weights[0] > 0)) return;
  h.alpha2_wavelength = waves[1];
  h.alpha_ratio = weights[1] / weights[0];
  h.alpha_average = (waves[0] + h.alpha_ratio * waves[1]) / (1.0 + h.alpha_ratio);
}

// An element symbol at the start of text ("Cu", "Cu K\a"), or empty.
std::string ElementAt(std::string_view text) {
  if (text.empty() || !std::isupper(static_cast<unsigned char>(text[0]))) return {};
  std::size_t n = 1;
  if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[1]))) n = 2;
  if (text.size() > n && std::isalpha(static_cast<unsigned char>(text[n]))) return {};
  return std::string(text.substr(0, n));
}

void ReadAnode(const Block& b, RawFileHeader& h) {
  if (!FieldText(h.anode_material).empty()) return;
  for (const char* tag : {"_diffrn_source_target", "_diffrn_radiation_type"}) {
    const std::string* text = Item(b, tag);
    std::string element = text ? ElementAt(*text) : std::string();
    if (!element.empty()) {
      SetFieldText(h.anode_material, element);
      return;
    }
  }
}

// "2004-05-12T13:00:00" -> "05/12/04" and "13:00:00".
void ReadDate(const Block& b, RawFileHeader& h) {
  const std::string* stamp = Item(b, "_pd_meas_datetime_initiated");
  if (!stamp || FieldText(h.measure_date) != "00/00/00") return;
  const std::string& s = *stamp;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return;
  SetFieldText(h.measure_date, s.substr(5, 2) + "/" + s.substr(8, 2) + "/" + s.substr(2, 2));
  if (s.size() >= 16 && s[10] == 'T' && s[13] == ':')
    SetFieldText(h.measure_time, s.substr(11, 5) + (s.size() >= 19 && s[16] == ':' ? s.substr(16, 3) : ":00"));
}

// 2-theta start and step from the block's range items; false with the
// failure noted when the block gives none.
bool RangeItems(const Block& b, const PatternLoop& p, RawRangeHeader& r, ReadContext& ctx) {
  const bool measured = p.intensity_tag.rfind("_pd_meas", 0) == 0;
  for (const char* kind : measured ? std::vector<const char*>{"meas", "proc"} : std::vector<const char*>{"proc", "meas"}) {
    const std::string prefix = std::string("_pd_") + kind + "_2theta_range_";
    double min = 0, max = 0, inc = 0;
    if (!ItemNumber(b, prefix + "min", min) || !ItemNumber(b, prefix + "inc", inc)) continue;
    r.two_theta_start = min;
    r.step_size = inc;
    if (ItemNumber(b, prefix + "max", max) && inc > 0) {
      const double described = std::floor((max - min) / inc + 0.5) + 1;
      if (described != static_cast<double>(p.y.size()))
        ctx.diag.Warn(CFormat("block %s: the 2-theta range describes %.0f points, the loop holds %zu",
                              b.name.c_str(), described, p.y.size()));
    }
    return true;
  }
  ctx.diag.Fail("block " + b.name + ": the pattern has no 2-theta column and the block gives no 2-theta range");
  return false;
}

// Picks the block's pattern: the first over 2-theta (or over the block's
// 2-theta range). Null with `refusal` set when its patterns are over
// another axis.
PatternLoop* ChoosePattern(Block& b, std::string& refusal) {
  for (PatternLoop& p : b.patterns)
    if (!p.other_axis && p.axis == AxisKind::kFromScanType) return &p;
  for (PatternLoop& p : b.patterns)
    if (!p.other_axis) return &p;
  if (!b.patterns.empty())
    refusal = CFormat("block %s holds a pattern over %s, not a 2-theta scan; such patterns are not read",
                      b.name.c_str(), b.patterns.front().other_axis);
  return nullptr;
}

// Positions of the pattern: its position column (kept as listed where
// uneven; always for the axes the record has no start for), else the
// block's 2-theta range items.
bool PlacePattern(const Block& b, PatternLoop& p, RawRangeHeader& r, std::vector<double>& listed,
                  ReadContext& ctx) {
  if (p.x_tag.empty()) return RangeItems(b, p, r, ctx);
  const std::size_t rows = std::min(p.x.size(), p.y.size());
  p.x.resize(rows);
  p.y.resize(rows);
  double start = 0;
  if (p.axis == AxisKind::kFromScanType) {
    ListedGrid(std::move(p.x), r.two_theta_start, r.step_size, listed);
    return true;
  }
  ListedGrid(std::move(p.x), start, r.step_size, listed);
  if (listed.empty()) {
    listed.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) listed[i] = start + static_cast<double>(i) * r.step_size;
  }
  return true;
}

void KeepValues(PatternLoop& p, MeasuredRange& range) {
  range.precise_values = std::move(p.precise);
  range.esd = std::move(p.su);
  range.KeepExtrasInStep();
}

bool AddPattern(const Block& b, PatternLoop& p, Measurement& m, ReadContext& ctx) {
  if (!p.problem.empty()) {
    ctx.diag.Fail("block " + b.name + ": " + p.problem);
    return false;
  }
  if (p.short_row) ctx.diag.Warn("block " + b.name + ": the last row of the pattern loop is incomplete");
  RawRangeHeader r;
  InitRangeHeader(r);
  r.scan_type = 0;
  std::vector<double> listed;
  if (!PlacePattern(b, p, r, listed, ctx)) return false;
  double v = 0;
  if (ItemNumber(b, "_pd_meas_step_count_time", v) && v > 0) r.step_time = static_cast<float>(v);
  if (ItemNumber(b, "_diffrn_ambient_temperature", v) && v > 0) r.temperature = static_cast<float>(v);
  MeasuredRange& range = m.AddRange(r, std::move(p.y));
  range.axis = p.axis;
  range.positions = std::move(listed);
  range.source_header = b.in_order;
  range.source_header.insert(range.source_header.begin(), {"data_", b.name, ""});
  KeepValues(p, range);
  return true;
}

}  // namespace

ReadStatus ProbePowderCif(SourceFile& file, ReadContext&) {
  std::string head(kProbeWindow, '\0');
  std::size_t got = 0;
  int err = file.Read(head.data(), head.size(), got);
  if (err) return err;
  head.resize(got);
  // The first word, past blanks and comments, opens a data block ...
  std::size_t i = 0;
  while (i < head.size()) {
    if (IsSpace(head[i])) {
      ++i;
    } else if (head[i] == '#') {
      i = head.find('\n', i);
      if (i == std::string::npos) return kNotThisFormat;
    } else {
      break;
    }
  }
  if (Lower(std::string_view(head).substr(i, 5)) != "data_") return kNotThisFormat;
  // ... and powder items follow (a single-crystal CIF has none).
  if (Lower(head).find("_pd_") == std::string::npos) return kNotThisFormat;
  return file.Seek(0);
}

ReadStatus ReadPowderCif(SourceFile& file, Measurement& m, ReadContext& ctx) {
  WholeText text;
  if (ReadStatus status = text.Load(file, kLargestFile, ctx); status != kOk) return status;
  std::vector<Block> blocks = ParseBlocks(text.view());
  std::vector<std::string> refusals;
  for (Block& b : blocks) {
    ReadWavelengths(b, m.file_header);
    ReadAnode(b, m.file_header);
    ReadDate(b, m.file_header);
    std::string refusal;
    PatternLoop* p = ChoosePattern(b, refusal);
    if (!refusal.empty()) refusals.push_back(refusal);
    if (!p) continue;
    if (m.ranges.empty()) SetFieldText(m.file_header.sample_name, b.name);
    if (!AddPattern(b, *p, m, ctx)) return kStop;
  }
  if (m.ranges.empty()) {
    ctx.diag.Fail(refusals.empty() ? std::string("the file holds no powder pattern (no loop of _pd_meas_ or "
                                                 "_pd_proc_ counts or intensities)")
                                   : refusals.front());
    return kStop;
  }
  for (const std::string& r : refusals) ctx.diag.Warn(r);
  return kOk;
}

const FormatCodec& PowderCifCodec() {
  static const FormatCodec codec = {.code = SourceFormat{46},
                                    .name = "powder CIF.",
                                    .description = "Powder CIF (pdCIF)",
                                    .probe = ProbePowderCif,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadPowderCif,
                                    .layout = "the pdCIF dictionary; real files"};
  return codec;
}

}  // namespace talvor
