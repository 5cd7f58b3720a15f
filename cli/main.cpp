// talvor-cli: the converter on the command line. Shows a file's listing,
// converts files, and lists the formats. Errors go to standard error as
// "talvor-cli: FILE: reason"; exit status 0 when everything converted, 1
// when some file failed, 2 for a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  using namespace talvor::cli;
  CLI::App app{"talvor-cli: read, show and convert powder X-ray diffraction measurement files"};
  app.set_version_flag("--version", std::string("talvor-cli ") + TALVOR_VERSION);
  app.require_subcommand(1);

  ShowOptions show;
  auto* show_cmd = app.add_subcommand("show", "Print the decoded header and data listing of a file");
  show_cmd->add_option("file", show.file, "Measurement file")->required();
  std::string show_range = "1";
  show_cmd->add_option("--range", show_range, "Range of a multi-range file (1 = first), or 'all' for every range")
      ->check([](const std::string& text) -> std::string {
        if (text == "all") return {};
        return CLI::PositiveNumber(text);
      });

  ConvertOptions convert;
  auto* convert_cmd = app.add_subcommand("convert", "Convert files to another format");
  convert_cmd->add_option("files", convert.files, "Measurement files")->required();
  convert_cmd->add_option("--format,-f", convert.format, "Export format name or number (see 'formats')");
  convert_cmd->add_option("--out,-d", convert.out_dir, "Output folder; names are formed as the batch forms them");
  convert_cmd->add_option("-o,--output", convert.output, "Output file; its extension chooses the format");
  auto* range_opt = convert_cmd->add_option("--range", convert.range, "Range of a multi-range file (1 = first)")
                        ->check(CLI::PositiveNumber);
  convert_cmd
      ->add_flag("--all-ranges", convert.all_ranges,
                 "Every range: in one file where the format holds several, else one file per range (NAME_K.EXT)")
      ->excludes(range_opt);
  convert_cmd->add_option("-j,--jobs", convert.jobs, "Files converted in parallel (default: number of cores)")
      ->check(CLI::PositiveNumber);

  auto* formats_cmd = app.add_subcommand("formats", "List the input and export formats");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  if (*show_cmd) {
    show.range = show_range == "all" ? 0 : std::stoi(show_range);
    return RunShow(show);
  }
  if (*convert_cmd) return RunConvert(convert);
  if (*formats_cmd) return RunFormats();
  return kExitUsage;
}
