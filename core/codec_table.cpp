#include "core/codec_table.h"

#include "formats/registry.h"

namespace talvor {

const std::vector<const FormatCodec*>& CodecTable() { return RegisteredFormats(); }

const FormatCodec* FindCodec(SourceFormat code) {
  for (const FormatCodec* c : CodecTable())
    if (c->code == code) return c;
  return nullptr;
}

}  // namespace talvor
