// Where a NeXus file keeps its powder pattern and how its axis becomes
// positions: the NXdata group the "default" attributes lead to (or every
// NXdata group of the entries, in name order), its signal, the axis of the
// signal's last dimension, the uncertainties and, for a stack of patterns,
// the axis of its rows.
#pragma once

#ifdef TALVOR_HAVE_HDF5

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/measurement.h"
#include "formats/container/hdf5_objects.h"

namespace talvor::nexus {

// Most points of one signal: far beyond any integrated pattern, and a bound
// on what a compressed dataset may unpack to.
constexpr int64_t kMostPoints = 8LL * 1024 * 1024;
// Bounds on the walk through the file's groups.
constexpr std::size_t kMostMembers = 4096;
constexpr int kDeepest = 4;
constexpr int kMostGroupsVisited = 2000;

// How the axis's values become positions: the kind, a factor to the
// record's units (degrees, 1/angstrom, angstrom) and radians to degrees.
struct AxisUnit {
  AxisKind kind = AxisKind::kFromScanType;
  double scale = 1.0;
};

// A pattern found in an NXdata group: what its datasets are called and
// what shape the signal has ({points} or {rows, points}).
struct PatternPlace {
  std::vector<std::string> path;  // groups from the root: {"entry", "data"}
  std::string group;              // the same as text, "/entry/data"
  std::string signal, axis, errors, row_axis;
  std::vector<hsize_t> dims;
  AxisUnit unit;
  bool edges = false;  // the axis gives the edges of each point's bin
};

struct PatternValues {
  std::vector<double> signal, axis, errors, row_axis;
  std::string row_axis_units;
};

hdf5::Id OpenRoot(hid_t file);
// Finds the pattern to read; false, with the failure noted, when there is none.
bool ChoosePattern(hid_t file, PatternPlace& p, ReadContext& ctx);
bool ReadPattern(hid_t file, const PatternPlace& p, PatternValues& v, ReadContext& ctx);

}  // namespace talvor::nexus

#endif  // TALVOR_HAVE_HDF5
