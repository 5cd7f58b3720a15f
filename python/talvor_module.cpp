// The compiled part of the Python module: reading a range into NumPy
// arrays, converting a file, and the format lists. The pure-Python package
// (talvor/__init__.py) wraps these into the public functions and turns the
// failures raised here into FormatError and OSError.
//
// Reading and converting run without the interpreter lock, so threads read
// and convert side by side. Paths arrive as bytes (os.fsencode), so any
// name the file system holds can be opened.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/header_fields.h"
#include "core/loaded_range.h"
#include "formats/text/xy.h"
#include "ui/batch/batch_targets.h"

namespace py = pybind11;

namespace talvor::python {
namespace {

// What went wrong, for the package to raise as FormatError, OSError or
// IndexError: kind, error number, reason.
struct Failure {
  std::string kind;
  int system_error;
  std::string reason;
};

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

[[noreturn]] void Raise(const LoadedRange& loaded) {
  const char* kind = loaded.system_error ? "os" : loaded.outcome.usage_error ? "range" : "format";
  throw Failure{kind, loaded.system_error, loaded.outcome.message};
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

py::dict Read(const std::string& path, int32_t range) {
  LoadedRange loaded;
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    ok = LoadRange(path, range, loaded);
  }
  if (!ok) Raise(loaded);
  py::dict m;
  m["x_start"] = ProfileStart(loaded.range_header);
  m["x_step"] = loaded.range_header.step_size;
  m["y"] = OwningArray(std::move(loaded.values));
  m["axis"] = ProfileAxisName(loaded.range_header);
  m["header"] = Header(loaded.file_header, loaded.range_header);
  m["range"] = loaded.range;
  m["ranges"] = loaded.ranges;
  m["source_format"] = SourceFormatDescription(loaded.source_format);
  py::list warnings;
  for (const std::string& w : loaded.warnings) warnings.append(Text(w));
  m["warnings"] = warnings;
  return m;
}

// The export format as talvor-cli picks it: by the target's extension
// (letter case counts) when no format is named, else by name or number.
const ExportFormat& ChooseFormat(const std::string& target, const std::string& format) {
  const ExportFormat* chosen = nullptr;
  if (format.empty() && !target.empty()) {
    chosen = FindExportFormatBySaveAsExt(ExtensionOf(target));
    if (!chosen)
      throw py::value_error("no export format has the extension of " + target +
                            " (letter case counts; see talvor.formats())");
    return *chosen;
  }
  chosen = FindExportFormatByName(format);
  if (!chosen && format.find_first_not_of("0123456789") == std::string::npos && format.size() < 4)
    chosen = FindExportFormat(std::stoi(format));
  if (!chosen) throw py::value_error("unknown export format '" + format + "' (see talvor.formats())");
  return *chosen;
}

// Converts one range; returns the warnings of the open and of the writer.
py::list Convert(const std::string& source, const std::string& target, const std::string& format,
                                 int32_t range) {
  const ExportFormat& chosen = ChooseFormat(target, format);
  LoadedRange opened;
  Outcome written;
  std::string console;
  int write_error = 0;
  {
    py::gil_scoped_release unlocked;
    CTalvorDoc doc;
    if (OpenRange(doc, source, range, opened)) {
      written = doc.ExportTo(chosen.index, target, nullptr, &console);
      write_error = written.system_error;
    }
  }
  if (!opened.outcome.ok()) Raise(opened);
  if (!written.ok()) {
    // A target that cannot be made or written is the system's to report;
    // a writer that refuses the record is the record's.
    const std::string& why = written.message;
    if (why.rfind("is a folder", 0) == 0) throw Failure{"target-os", EISDIR, why};
    const bool system = why.rfind("cannot ", 0) == 0 || why.find("(cannot ") != std::string::npos;
    throw Failure{system ? "target-os" : "target-format", system ? write_error : 0, why};
  }
  py::list warnings;
  for (const std::string& w : opened.warnings) warnings.append(Text(w));
  for (std::size_t start = 0; start < console.size();) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) warnings.append(Text(line));
    start = end + 1;
  }
  return warnings;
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
                         py::arg("name") = codec->description, py::arg("readable") = codec->available));
  for (const ExportFormat& f : ExportTable())
    list.append(py::dict(py::arg("kind") = "export", py::arg("index") = f.index, py::arg("name") = f.cli_name,
                         py::arg("choice") = f.wizard_choice, py::arg("batch_ext") = f.batch_ext,
                         py::arg("save_as_ext") = std::string(".") + f.save_as_ext,
                         py::arg("writable") = f.available));
  return list;
}

}  // namespace
}  // namespace talvor::python

PYBIND11_MODULE(_talvor, m) {
  using namespace talvor::python;
  m.doc() = "Compiled core of the talvor package; use talvor.read, talvor.convert and talvor.formats.";
  static py::exception<Failure> failure(m, "Failure");
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Failure& f) {
      py::tuple args = py::make_tuple(f.kind, f.system_error, Text(f.reason));
      PyErr_SetObject(failure.ptr(), args.ptr());
    }
  });
  m.def("read", &Read, py::arg("path"), py::arg("range") = 1,
        "Reads one range (1-based) of the file at path (bytes); returns a dict.");
  m.def("positions", &Positions, py::arg("start"), py::arg("step"), py::arg("count"),
        "Positions of count points from start by step, as the writers compute them.");
  m.def("convert", &Convert, py::arg("source"), py::arg("target"), py::arg("format") = "", py::arg("range") = 1,
        "Converts one range of source into target; returns the warnings.");
  m.def("export_format_index", [](const std::string& format) { return ChooseFormat("", format).index; },
        py::arg("format"), "The index of an export format given by name or number.");
  m.def("plan_targets", &PlanTargets, py::arg("directory"), py::arg("files"), py::arg("index"),
        "Output path of each source converted into directory, and why it must not be written (or '').");
  m.def("formats", &Formats, "The input and export formats as dicts.");
}
