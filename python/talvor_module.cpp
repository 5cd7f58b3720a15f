// The compiled part of the Python module: reading a range into NumPy
// arrays, converting a file, and the format lists. The pure-Python package
// (talvor/__init__.py) wraps these into the public functions and turns the
// failures raised here into FormatError, OSError and ValueError by their
// kind.
//
// Reading and converting run without the interpreter lock, so threads read
// and convert side by side. Paths arrive as bytes (os.fsencode), so any
// name the file system holds can be opened; bytes already in memory arrive
// as a buffer with a name for messages.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "core/conversion.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/header_fields.h"
#include "core/loaded_range.h"
#include "core/open_pipeline.h"
#include "core/range_outputs.h"
#include "core/scanned_axis.h"
#include "formats/registry.h"
#include "formats/text/xy.h"
#include "core/batch/batch_targets.h"

namespace py = pybind11;

namespace talvor::python {
namespace {

// What went wrong, for the package to raise by its kind: kind, error
// number, reason, the file concerned, and whether that file is an output.
struct PyFailure {
  std::string kind;
  int system_error;
  std::string reason;
  std::string file;
  bool about_output = false;
};

const char* KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNotThisFormat: return "not-this-format";
    case FailureKind::kSystem: return "system";
    case FailureKind::kRefused: return "refused";
    case FailureKind::kUsage: return "usage";
    default: return "damaged";
  }
}

[[noreturn]] void Raise(const Failure& failure, bool about_output) {
  throw PyFailure{KindName(failure.kind), failure.system_error, failure.message, failure.file, about_output};
}

// Bytes as Python's "surrogateescape" decodes them: text that is not UTF-8
// survives and os.fsencode gives the bytes back.
py::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (!text) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// An array over a vector that the array then owns: no copy of the values.
template <typename T>
py::array_t<T> OwningArray(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free_when_done(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), free_when_done);
}

py::dict Header(const RawFileHeader& file, const RawRangeHeader& range) {
  py::dict header;
  for (const HeaderField& f : DecodeHeaderFields(file, range)) {
    switch (f.kind) {
      case HeaderField::Kind::Integer: header[f.name] = f.integer; break;
      case HeaderField::Kind::Real: header[f.name] = f.real; break;
      case HeaderField::Kind::Text: header[f.name] = Text(f.text); break;
      case HeaderField::Kind::Missing: header[f.name] = py::none(); break;
    }
  }
  return header;
}

// Positions of count points from start by step, by the writers' own rule
// (ProfilePosition): computed when a program first asks for them, since a
// program that only wants the counts should not pay for 8 bytes a point.
py::array_t<double> Positions(double start, double step, int64_t count) {
  RawRangeHeader line{};
  InitRangeHeader(line);
  line.scan_type = 0;
  line.two_theta_start = start;
  line.step_size = step;
  std::vector<double> x;
  {
    py::gil_scoped_release unlocked;
    x.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = ProfilePosition(line, static_cast<int32_t>(i));
  }
  return OwningArray(std::move(x));
}

// A vector the range holds only when the file has it: an array, or None.
py::object ArrayOrNone(std::vector<double>& values) {
  if (values.empty()) return py::none();
  return OwningArray(std::move(values));
}

// The file's own header items, then the range's: (key, value, unit) tuples.
py::list SourceHeaderItems(const SourceHeader& file_items, const SourceHeader& range_items) {
  py::list items;
  for (const SourceHeader* list : {&file_items, &range_items})
    for (const SourceHeaderItem& item : *list) items.append(py::make_tuple(Text(item.key), Text(item.value), Text(item.unit)));
  return items;
}

// What the range holds beyond the record: its axis and unit, the positions
// it lists, its uncertainties and its source header.
void AddKeptFields(py::dict& m, const LoadedFile& loaded, MeasuredRange& range) {
  const ScannedAxis& axis = AxisOf(range);
  m["axis"] = axis.key;
  m["unit"] = axis.unit;
  m["x_start"] = AxisStart(axis, range.header);
  m["x_listed"] = ArrayOrNone(range.positions);
  m["esd"] = ArrayOrNone(range.esd);
  m["source_header"] = SourceHeaderItems(loaded.measurement.source_header, range.source_header);
}

py::dict RangeFields(const LoadedFile& loaded, MeasuredRange& range, const py::list& warnings) {
  py::dict m;
  m["x_step"] = range.header.step_size;
  AddKeptFields(m, loaded, range);
  m["y"] = OwningArray(std::move(range.values));
  m["header"] = Header(loaded.measurement.file_header, range.header);
  m["range"] = range.number;
  m["ranges"] = loaded.ranges;
  m["source_format"] = SourceFormatDescription(loaded.source_format);
  m["warnings"] = warnings;
  return m;
}

// The ranges loaded: one dict per range, each range's values handed to its
// array without a copy.
py::list Records(LoadedFile& loaded) {
  py::list records;
  for (MeasuredRange& r : loaded.measurement.ranges) {
    py::list warnings;
    for (const std::string& w : loaded.warnings) warnings.append(Text(w));
    records.append(RangeFields(loaded, r, warnings));
  }
  return records;
}

// Reads range `range` (or every range with 0) of the file at path in one open.
py::list Read(const std::string& path, int32_t range) {
  LoadedFile loaded;
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    ok = LoadFile(path, range, loaded);
  }
  if (!ok) Raise(loaded.failure, false);
  return Records(loaded);
}

// The bytes of a buffer (one byte per item, contiguous: the package
// makes sure), kept exported while they are read.
std::span<const unsigned char> BytesOf(const py::buffer_info& info) {
  return {static_cast<const unsigned char*>(info.ptr), static_cast<std::size_t>(info.size * info.itemsize)};
}

// The same for bytes in memory; name stands for the path in messages.
py::list ReadBytes(const py::buffer& data, const std::string& name, int32_t range) {
  const py::buffer_info info = data.request();
  LoadedFile loaded;
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    ok = LoadBytes(BytesOf(info), name, range, loaded);
  }
  if (!ok) Raise(loaded.failure, false);
  return Records(loaded);
}

// The export format as talvor-cli picks it (ChooseExportFormat).
const ExportFormat& ChooseFormat(const std::string& target, const std::string& format) {
  if (const ExportFormat* chosen = ChooseExportFormat(format, target)) return *chosen;
  if (format.empty() && !target.empty())
    throw py::value_error("no export format has the extension of " + target +
                          " (see talvor.formats())");
  throw py::value_error("unknown export format '" + format + "' (see talvor.formats())");
}

// The console's lines, trimmed, without empty ones.
void AppendLines(const std::string& console, py::list& texts) {
  for (std::size_t start = 0; start < console.size();) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) texts.append(Text(line));
    start = end + 1;
  }
}

// Converts one range of source, or every range (0) as talvor-cli convert
// --all-ranges does; returns the warnings and the paths written. data: the
// source's bytes, or None to read the file.
py::tuple ConvertFile(const std::string& source, const std::string& target, const std::string& format,
                      int32_t range, std::optional<RunContext> run, const py::object& data) {
  ConversionRequest request;
  request.sources = {source};
  request.output = target;
  request.format = &ChooseFormat(target, format);
  request.range = range;
  request.run = std::move(run);
  std::optional<py::buffer_info> bytes;
  if (!data.is_none()) {
    bytes = py::reinterpret_borrow<py::buffer>(data).request();
    request.memory = BytesOf(*bytes);
  }
  ConversionReport done;
  {
    py::gil_scoped_release unlocked;
    done = Conversion(std::move(request)).Convert(0);
  }
  if (done.source_failure) Raise(done.source_failure, false);
  py::list warnings;
  if (!done.open_warning.empty()) warnings.append(Text(done.open_warning));
  AppendLines(done.console, warnings);
  const std::string fewer =
      done.fewer_ranges.empty() ? std::string() : FewerRangesWarning(done.ranges_in_file, done.range_written);
  if (!fewer.empty()) warnings.append(Text(fewer));
  if (!done.output_failures.empty()) Raise(done.output_failures.front(), true);
  return py::make_tuple(warnings, fewer.empty() ? py::none() : py::object(Text(fewer)));
}

py::tuple Convert(const std::string& source, const std::string& target, const std::string& format, int32_t range,
                  const py::object& data) {
  return ConvertFile(source, target, format, range, std::nullopt, data);
}

// The batch's output paths for sources converted into one folder, with the
// guards the command line applies: (target, "") or (target, why not).
py::list PlanTargets(const std::string& directory, const std::vector<std::string>& files, int index) {
  py::list plan;
  for (const BatchTarget& t : PlanBatchTargets(directory, files, index, true))
    plan.append(py::make_tuple(py::bytes(t.path), Text(t.conflict)));
  return plan;
}

py::list Formats() {
  py::list list;
  for (const FormatCodec* codec : CodecTable())
    list.append(py::dict(py::arg("kind") = "input", py::arg("code") = static_cast<int>(codec->code),
                         py::arg("name") = codec->description, py::arg("readable") = codec->available,
                         py::arg("layout") = codec->layout ? codec->layout : ""));
  for (const ExportFormat& f : ExportTable())
    list.append(py::dict(py::arg("kind") = "export", py::arg("index") = f.index, py::arg("name") = f.cli_name,
                         py::arg("choice") = f.wizard_choice, py::arg("batch_ext") = f.batch_ext,
                         py::arg("save_as_ext") = std::string(".") + f.save_as_ext,
                         py::arg("writable") = f.available, py::arg("layout") = f.layout ? f.layout : ""));
  return list;
}

}  // namespace
}  // namespace talvor::python

PYBIND11_MODULE(_talvor, m) {
  using namespace talvor::python;
  talvor::UseRegisteredFormats();
  m.doc() = "Compiled core of the talvor package; use talvor.read, talvor.convert and talvor.formats.";
  m.attr("__version__") = TALVOR_VERSION;
  static py::exception<PyFailure> failure(m, "Failure");
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const PyFailure& f) {
      py::tuple args = py::make_tuple(f.kind, f.system_error, Text(f.reason), py::bytes(f.file), f.about_output);
      PyErr_SetObject(failure.ptr(), args.ptr());
    }
  });
  m.def("read", &Read, py::arg("path"), py::arg("range") = 1,
        "Reads one range (1-based), or every range (0), of the file at path (bytes) in one open; "
        "returns a list of dicts, one per range.");
  m.def("read_bytes", &ReadBytes, py::arg("data"), py::arg("name"), py::arg("range") = 1,
        "Reads one range, or every range (0), of a file's bytes (a buffer of single bytes); name stands "
        "for the path in messages.");
  m.def("positions", &Positions, py::arg("start"), py::arg("step"), py::arg("count"),
        "Positions of count points from start by step, as the writers compute them.");
  m.def("convert", &Convert, py::arg("source"), py::arg("target"), py::arg("format") = "", py::arg("range") = 1,
        py::arg("data") = py::none(),
        "Converts one range of source into target, or every range (0) as convert --all-ranges does; "
        "data: the source's bytes (source is then their name) or None; "
        "returns (warnings, the fewer-ranges warning or None).");
  m.def(
      "convert_in_run",
      [](const std::string& source, const std::string& target, const std::string& format,
         const std::vector<std::string>& sources, const std::vector<std::string>& planned, int owner) {
        return ConvertFile(source, target, format, talvor::kAllRanges, talvor::RunContext{sources, planned, owner},
                           py::none());
      },
      py::arg("source"), py::arg("target"), py::arg("format"), py::arg("sources"), py::arg("planned"),
      py::arg("owner"),
      "Converts every range of source as one file of a run: no output over the run's sources, none over "
      "another source's planned output (planned[owner] is this source's own).");
  m.def("export_format_index", [](const std::string& format) { return ChooseFormat("", format).index; },
        py::arg("format"), "The index of an export format given by name or number.");
  m.def("plan_targets", &PlanTargets, py::arg("directory"), py::arg("files"), py::arg("index"),
        "Output path of each source converted into directory, and why it must not be written (or '').");
  m.def("formats", &Formats, "The input and export formats as dicts.");
}
