// NACS raw files. Reader to come.
#include "core/codec_table.h"

namespace talvor {

const FormatCodec& NacsCodec() {
  static const FormatCodec codec = {SourceFormat::Nacs, "NACS.", "NACS raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, false};
  return codec;
}

}  // namespace talvor
