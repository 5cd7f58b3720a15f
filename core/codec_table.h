// The input formats in detection order. Adding a format is one row here and
// one file in formats/.
#pragma once

#include <vector>

#include "core/codec.h"

namespace talvor {

const std::vector<const FormatCodec*>& CodecTable();
const FormatCodec* FindCodec(SourceFormat code);

// Accessors defined by each format's own file.
const FormatCodec& DiffracPlusCodec();
const FormatCodec& AtV2Codec();
const FormatCodec& AtV1Codec();
const FormatCodec& PlotsoCodec();
const FormatCodec& D5000V2Codec();
const FormatCodec& D5000V1Codec();
const FormatCodec& NacsCodec();
const FormatCodec& Diffrac11Codec();
const FormatCodec& Diffrac5Codec();
const FormatCodec& UdfCodec();
const FormatCodec& Raw4Codec();
const FormatCodec& XrdmlCodec();
const FormatCodec& UxdReaderCodec();
const FormatCodec& XyReaderCodec();
const FormatCodec& StoeRawCodec();
const FormatCodec& PhilipsRdCodec();
const FormatCodec& GsasRawCodec();
const FormatCodec& PowderCifCodec();
const FormatCodec& RasCodec();
const FormatCodec& RasxCodec();
const FormatCodec& BrmlCodec();

}  // namespace talvor
