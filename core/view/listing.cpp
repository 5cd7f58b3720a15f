#include "core/view/listing.h"

#include <algorithm>
#include <string_view>

#include "core/cformat.h"
#include "core/codec_table.h"
#include "core/document.h"
#include "core/scanned_axis.h"
#include "core/view/intensity_text.h"
#include "core/vocabulary.h"

namespace talvor {
namespace {

// Points between stored running sums: Row() adds at most this many steps.
constexpr int64_t kCheckpointStride = 4096;

std::string Join(std::string_view label, std::string_view value) {
  std::string text(label);
  text += value;
  return text;
}

std::string Coded(std::string_view label, Vocabulary vocabulary, int32_t code) {
  return Join(label, LookupText(vocabulary, code, Column::Listing));
}

// A measured value, or nothing when the field holds the unknown marker.
std::string UnlessUnknown(const char* format, double value) {
  return value == kUnknownValue ? std::string() : CFormat(format, value);
}

std::string FileHeaderRow(const RawFileHeader& h, int64_t row) {
  switch (row) {
    case 0: return Join("Sample Name: ", FieldText(h.sample_name));
    case 1: return Join("Date :  ", FieldText(h.measure_date));
    case 2: return Join("Time :  ", FieldText(h.measure_time));
    case 3: return Join("User :  ", FieldText(h.user));
    case 4: return Join("Site :  ", FieldText(h.site));
    case 5: return Join("File Type: ", FieldText(h.file_type));
    case 6: return Coded("Measurement Status :  ", Vocabulary::MeasurementStatus, h.measurement_status);
    case 7: return Coded("Goniometer Model : ", Vocabulary::GoniometerModel, h.goniometer_model);
    case 8: return Coded("Stage Type : ", Vocabulary::StageType, h.stage_type);
    case 9: return Coded("Sample changer : ", Vocabulary::SampleChanger, h.sample_changer);
    case 10: return Coded("Goniometer control : ", Vocabulary::GoniometerControl, h.goniometer_control);
    case 11: {
      double radius = h.goniometer_radius;
      if (radius == 0.0 || radius == kUnknownValue) return "Goniometer radius : unknown";
      return CFormat("Goniometer radius : %2.2f mm", radius);
    }
    case 12: {
      double slit = h.divergence_slit_fixed;
      if (slit == kUnknownValue) return "diverg.slit fix incidence :unknown";
      return CFormat("diverg.slit fix incidence : %2.2f deg", slit);
    }
    case 13: {
      double slit = h.sample_slit_fixed;
      if (slit == kUnknownValue) return "sample.slit fix incidence : unknown";
      return CFormat("sample.slit fix incidence : %2.2f deg", slit);
    }
    case 14: return Coded("Soller : ", Vocabulary::PrimarySoller, h.primary_soller);
    case 15: return Coded("Monochromator : ", Vocabulary::Monochromator, h.primary_monochromator);
    case 16: {
      double slit = h.antiscatter_slit_fixed;
      if (slit == kUnknownValue) return "anti slit diffracted side : unknown";
      return CFormat("anti slit diffracted side : %2.2f deg", slit);
    }
    case 17: {
      double slit = h.detector_slit_fixed;
      if (slit == kUnknownValue) return "detector slit diffr. side : unknown";
      return CFormat("detector slit diffr. side : %2.2f deg", slit);
    }
    case 18: return Coded("secondary soller slit : ", Vocabulary::SecondarySoller, h.secondary_soller);
    case 19: return Coded("fixed_dif_thinfilm : ", Vocabulary::ThinFilm, h.thin_film_attachment);
    case 20: return Coded("beta filter : ", Vocabulary::BetaFilter, h.beta_filter);
    case 21: return Coded("fixed diffraction analyzer : ", Vocabulary::Analyzer, h.fixed_analyzer);
    case 22: return Join("Anode material : ", FieldText(h.anode_material));
    case 23: return CFormat("alpha_average : %2.6f A", h.alpha_average);
    case 24: return CFormat("alpha1 wavelength : %2.6f A", h.alpha1_wavelength);
    case 25: return CFormat("alpha2 wavelength : %2.6f A", h.alpha2_wavelength);
    case 26: return CFormat("beta wavelength : %2.6f A", h.beta_wavelength);
    case 27: return CFormat("the ratio alpha_2/alpha_1: %2.6f", h.alpha_ratio);
    case 28: return Join("wave unit in A : ", FieldText(h.wave_unit));
    case 29: return CFormat("relative intensity of beta: %2.2f", static_cast<double>(h.beta_relative_intensity));
    case 30: return CFormat("total sample run time: %2.0f sec", static_cast<double>(h.total_run_time));
    case 31: return "*****Range header***********";
    default: return {};
  }
}

std::string RangeScanRow(const RawRangeHeader& r, int64_t row);

// Rows 32 to 56: the counts, the start positions and the detectors.
std::string RangeHeaderRow(const RawRangeHeader& r, int64_t row) {
  switch (row) {
    case 32: return CFormat("number of measured data points : %2.0f", static_cast<double>(r.step_count));
    case 33: return UnlessUnknown("Theta start : %2.4f deg", r.theta_start);
    case 34: return UnlessUnknown("2-Theta start : %2.4f deg", r.two_theta_start);
    case 35: return UnlessUnknown("Chi start : %2.4f deg", r.chi_start);
    case 36: return UnlessUnknown("Phi start : %2.4f deg", r.phi_start);
    case 37: return UnlessUnknown("X start : %2.2f mm", r.x_start);
    case 38: return UnlessUnknown("Y start : %2.2f mm", r.y_start);
    case 39: return UnlessUnknown("Z start : %2.2f mm", r.z_start);
    case 40: return UnlessUnknown("Div.slit start : %2.4f deg", r.divergence_slit_start);
    case 41: return Join("Divergence slit code :  ", FieldText(r.divergence_slit_code));
    case 42: return Join("Antislit code :  ", FieldText(r.antiscatter_slit_code));
    case 43: return Coded("detector used for this range :  ", Vocabulary::Detector, r.detector);
    case 44: return UnlessUnknown("Highvoltage : %2.4f Volts", r.high_voltage);
    case 45: return UnlessUnknown("Amplifier gain : %2.4f", r.amplifier_gain);
    case 46: return UnlessUnknown("Lower level : %2.4f Volts", r.lower_level);
    case 47: return UnlessUnknown("Upper level : %2.4f Volts", r.upper_level);
    case 48: return Coded("detector2 used for this range : ", Vocabulary::Detector, r.detector2);
    case 49: return UnlessUnknown("Highvoltage of det. #2 : %2.4f volts", r.high_voltage2);
    case 50: return UnlessUnknown("Amplifier gain in of det. #2 : %2.4f", r.amplifier_gain2);
    case 51: return UnlessUnknown("Lower level of det. #2 : %2.4f volts", r.lower_level2);
    case 52: return UnlessUnknown("Upper level of det. #2 : %2.4f volts", r.upper_level2);
    case 53: return Join("detector slit code : ", FieldText(r.detector_slit_code));
    case 54: return CFormat("start of aux. axis 1 : %2.2f", r.aux1_start);
    case 55: return CFormat("start of aux. axis 2 : %2.2f", r.aux2_start);
    case 56: return CFormat("start of aux. axis 3 : %2.2f", r.aux3_start);
    default: return RangeScanRow(r, row);
  }
}

// Rows 57 to 74: the scan, the temperature, the generator, the heading.
std::string RangeScanRow(const RawRangeHeader& r, int64_t row) {
  switch (row) {
    // The vocabulary's listing text is the whole line.
    case 57: return std::string(LookupText(Vocabulary::ScanMode, r.scan_mode, Column::Listing));
    case 58: return CFormat("increment of the scan in drive units : %2.4f", r.step_size);
    case 59: return CFormat("increment of 2nd scan axis: 0.0  : %2.4f", r.step_size2);
    case 60: return CFormat("steptime : %2.4f", static_cast<double>(r.step_time));
    case 61: return Coded("Scan Type : ", Vocabulary::ScanType, r.scan_type);
    case 62: {
      double delay = r.delay_time;
      if (delay == kUnknownValue) return "delay time : unknown";
      if (delay == -1.0) return "delay time  : unknown";
      return CFormat("delay time : %2.0f sec", delay);
    }
    case 63: {
      double start = r.range_start_time;
      if (start == kUnknownValue || start == -1.0) return "time the range was started relative to sample : unknown";
      return CFormat("time the range was started relative to sample : %2.2f", start);
    }
    case 64: return CFormat("rotation speed : %2.2f rps", static_cast<double>(r.rotation_speed));
    case 65: return CFormat("Temperature : %2.2f K", static_cast<double>(r.temperature));
    case 66: return CFormat("heating/cooling rate of the TC : %2.2f K/s", static_cast<double>(r.heating_rate));
    case 67: return CFormat("delay before measurement if TC : %2.2f sec", static_cast<double>(r.tc_delay));
    case 68:
      return r.generator_voltage == kUnknownCode ? std::string()
                                                 : CFormat("Generator voltage : %d kV", r.generator_voltage);
    case 69:
      return r.generator_current == kUnknownCode ? std::string()
                                                 : CFormat("Generator current : %d mA", r.generator_current);
    case 70: return CFormat("needed for 3d display : %d", r.display_plane);
    case 71: return CFormat("actually selected wavelength in : %2.4f A", r.selected_wavelength);
    case 72: return Coded("Scan Type : ", Vocabulary::ShortScanType, r.scan_type);
    case 73: return " ";  // Row() puts the note on attenuated counts here
    case 74: return std::string(ScannedAxisOf(r).name) + "  Intensity";  // ListingModel names listed axes
    default: return {};
  }
}

// Raw counts the reader multiplied by the beam attenuation factors.
bool IsAttenuationCorrected(const RawFileHeader& h) {
  return FieldText(h.comment).find(kAttenuationAppliedNote) != std::string_view::npos;
}

// Data rows exist only for values the document actually holds.
int64_t DataPointsOf(const CTalvorDoc& doc) {
  return doc.HasData() ? doc.point_count() : 0;
}

// Whether the source's format lists its own header items (its row says).
bool ShowsSourceHeader(SourceFormat format) {
  if (format == SourceFormat::None) return false;
  const FormatCodec* codec = FindCodec(format);
  return codec && codec->lists_source_header;
}

}  // namespace

ListingModel::ListingModel(const CTalvorDoc& doc)
    : doc_(doc), range_(doc.measurement().find(doc.current_range())), points_(DataPointsOf(doc)) {
  if (ShowsSourceHeader(doc.source_format()) && range_) {
    const std::size_t items = doc.measurement().source_header.size() + range_->source_header.size();
    if (items > 0) source_rows_ = static_cast<int64_t>(items) + 2;  // a title row and a blank one
  }
  listed_ = range_ && points_ > 0 && range_->positions.size() == static_cast<std::size_t>(points_);
  if (listed_) return;
  // The same additions, in the same order, as one running sum over all
  // points: a position resumed from a checkpoint is bit-identical.
  const double step = doc_.range_header().step_size;
  double x = range_ ? AxisStart(AxisOf(*range_), range_->header) : ScannedStart(doc_.range_header());
  checkpoints_.reserve(static_cast<std::size_t>(points_ / kCheckpointStride + 1));
  for (int64_t i = 0; i < points_; ++i) {
    if (i % kCheckpointStride == 0) checkpoints_.push_back(x);
    x += step;
  }
}

int64_t ListingModel::RowCount() const { return kListingHeaderRows + source_rows_ + points_; }

double ListingModel::PositionOf(int64_t point) const {
  if (listed_) return range_->positions[static_cast<std::size_t>(point)];
  const int64_t checkpoint = point / kCheckpointStride;
  double x = checkpoints_[static_cast<std::size_t>(checkpoint)];
  for (int64_t i = checkpoint * kCheckpointStride; i < point; ++i) x += doc_.range_header().step_size;
  return x;
}

std::string ListingModel::SourceHeaderRow(int64_t i) const {
  if (i == 0) return "*****Source header**********";
  if (i == source_rows_ - 1) return " ";
  const SourceHeader& file_items = doc_.measurement().source_header;
  const auto k = static_cast<std::size_t>(i - 1);
  const SourceHeaderItem& item = k < file_items.size() ? file_items[k] : range_->source_header[k - file_items.size()];
  std::string text = item.key + " : " + item.value;
  if (!item.unit.empty()) text += " " + item.unit;
  return text;
}

// The axis the positions run along; the axes that are no angle or stage
// drive of the record name their unit.
std::string ListingModel::HeadingRow() const {
  const ScannedAxis& axis = range_ ? AxisOf(*range_) : ScannedAxisOf(doc_.range_header());
  std::string name = axis.name;
  if (!axis.start) name += std::string(" (") + axis.unit + ")";
  return name + "  Intensity";
}

std::string ListingModel::Row(int64_t row) const {
  if (row < 0 || row >= RowCount()) return {};
  if (row <= 31) return FileHeaderRow(doc_.file_header(), row);
  if (row == 73 && IsAttenuationCorrected(doc_.file_header())) return "Beam attenuation factors applied: intensity = counts x factor";
  if (row < 74) return RangeHeaderRow(doc_.range_header(), row);
  if (row < 74 + source_rows_) return SourceHeaderRow(row - 74);
  row -= source_rows_;
  if (row == 74) return HeadingRow();
  if (row < kListingHeaderRows) return RangeHeaderRow(doc_.range_header(), row);
  const int64_t i = row - kListingHeaderRows;
  return CFormat("%2.4f   ", PositionOf(i)) + IntensityText(doc_.data()[i]);
}

bool ListingModel::DataPoint(int64_t row, double& position, float& intensity) const {
  const int64_t first = kListingHeaderRows + source_rows_;
  if (row < first || row >= RowCount()) return false;
  position = PositionOf(row - first);
  intensity = doc_.data()[row - first];
  return true;
}

std::vector<ListingLine> BuildListing(const CTalvorDoc& doc) {
  ListingModel model(doc);
  std::vector<ListingLine> rows;
  rows.reserve(static_cast<std::size_t>(model.RowCount()));
  for (int64_t r = 0; r < model.RowCount(); ++r) rows.push_back({r, model.Row(r)});
  return rows;
}

}  // namespace talvor
