// Reading through a library that is not hardened against damaged files
// (the HDF5 library of Debian 12: fuzzing found endless loops and wild reads
// inside it). The read runs in a child process that hands the measurement
// back through a pipe: a crash or a hang there becomes a refusal, never the
// end of the program, and the child's memory is bounded.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/codec.h"
#include "core/measurement.h"

namespace talvor {

// Reads the file's bytes into a measurement; runs in the child only.
using ChildRead = std::function<ReadStatus(std::vector<unsigned char>& bytes, Measurement&, ReadContext&)>;

// Runs read in a child process and takes its measurement, warnings and
// failure; `library` names the library in the messages of a child that
// crashed, hung or answered nonsense ("the HDF5 library"). The parent drops
// bytes once the child has them.
ReadStatus ReadInChildProcess(std::vector<unsigned char>& bytes, const ChildRead& read, std::string_view library,
                              Measurement& m, ReadContext& ctx);

}  // namespace talvor
