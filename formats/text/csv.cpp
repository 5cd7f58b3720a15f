// comma-separated writer. To come.
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

int ExportCsv(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

}  // namespace talvor
