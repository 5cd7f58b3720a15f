// DBW and DBWS writer. To come.
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

int ExportDbw(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

int ExportDbws(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

}  // namespace talvor
