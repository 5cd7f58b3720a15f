// The formats talvor reads and writes. Each format's file defines its codec
// row (or writer) and the accessor declared here; formats/registry.cpp lists
// the rows, one line per format: readers in detection order, then writers.
#pragma once

#include <vector>

#include "core/codec.h"
#include "core/export_source.h"

namespace talvor {

struct ExportFormat;  // core/export_table.h

// Hands both tables below to the core (UseFormats); every front end calls
// this once at start.
void UseRegisteredFormats();

// Every codec row, in the order detection tries them.
const std::vector<const FormatCodec*>& RegisteredFormats();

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
const FormatCodec& PhilipsRw1Codec();
const FormatCodec& NexusCodec();
const FormatCodec& RigakuRawCodec();
const FormatCodec& Riet7Codec();
const FormatCodec& Fit2dChiCodec();
const FormatCodec& RigakuAscCodec();
const FormatCodec& SeifertNjaCodec();
const FormatCodec& SietronicsCpiCodec();
const FormatCodec& XfitXddCodec();
const FormatCodec& FullProfDatCodec();
const FormatCodec& DbwsDataCodec();
const FormatCodec& JadeMdiCodec();
const FormatCodec& SeifertValCodec();

// Every export row, in the batch wizard's order (later formats follow).
const std::vector<ExportFormat>& RegisteredExports();

// Writers defined by each format's own file.
int ExportAtV1(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportAtV2(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportDiffracPlus(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportPlotso(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportDbw(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportDbws(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportGsas(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportUxd(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportCsv(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportXy(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportXye(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportFxye(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportXrdml(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportPowderCif(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportUdf(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportRiet7(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportCpi(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportXdd(const ExportSource& doc, OutputFile& out, ExportContext& ctx);
int ExportFullProf(const ExportSource& doc, OutputFile& out, ExportContext& ctx);

}  // namespace talvor
