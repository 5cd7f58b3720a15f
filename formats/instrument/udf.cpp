// Philips UDF text files. Reader to come.
#include "core/codec_table.h"

namespace talvor {

const FormatCodec& UdfCodec() {
  static const FormatCodec codec = {SourceFormat::Udf, "Philips UDF.", "Philips UDF text",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, false};
  return codec;
}

}  // namespace talvor
