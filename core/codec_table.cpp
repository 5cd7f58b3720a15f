#include "core/codec_table.h"

namespace talvor {

const std::vector<const FormatCodec*>& CodecTable() {
  static const std::vector<const FormatCodec*> table = {
      &DiffracPlusCodec(),  // 3
      &Raw4Codec(),         // 5
      &AtV2Codec(),         // 2
      &AtV1Codec(),         // 1
      &BrmlCodec(),         // 42: zip whose first members are ExperimentN/...
      &RasxCodec(),         // 41: zip whose first members are DataN/...
      &RasCodec(),          // 40: "*RAS_DATA_START"
      &StoeRawCodec(),      // 43
      &PhilipsRdCodec(),    // 44
      &PlotsoCodec(),       // 4
      // Text formats with a signature of their own, ahead of the readers
      // that recognise binary layouts by the values they hold.
      &GsasRawCodec(),      // 45
      &PowderCifCodec(),    // 46
      &D5000V2Codec(),      // 17
      &D5000V1Codec(),      // 18
      &NacsCodec(),         // 19
      &Diffrac11Codec(),    // 20
      &Diffrac5Codec(),     // 21
      &XrdmlCodec(),        // 34
      &UxdReaderCodec(),    // 35
      &UdfCodec(),          // 33: reads any text with a RawScan line
      &XyReaderCodec(),     // 36: tried last, it reads plain number columns
  };
  return table;
}

const FormatCodec* FindCodec(SourceFormat code) {
  for (const FormatCodec* c : CodecTable())
    if (c->code == code) return c;
  return nullptr;
}

}  // namespace talvor
