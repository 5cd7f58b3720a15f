// The input formats in detection order. The list itself lives in
// formats/registry.cpp; the core reaches it only through these two calls.
#pragma once

#include <vector>

#include "core/codec.h"

namespace talvor {

const std::vector<const FormatCodec*>& CodecTable();
const FormatCodec* FindCodec(SourceFormat code);

}  // namespace talvor
