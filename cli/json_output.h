// Machine-readable output of talvor-cli: `show --json` and `formats --json`.
#pragma once

#include <string>
#include <vector>

namespace talvor::cli {

struct ShowJsonOptions {
  std::vector<std::string> files;
  int range = 1;
  bool with_data = false;  // --data: the x and y arrays too
};

// One JSON object per file and line (JSON Lines). Exit status as for show.
int RunShowJson(const ShowJsonOptions& options);
// One JSON object with the input and export formats.
int RunFormatsJson();

// Text as a JSON string body: UTF-8 passes through, and each byte that is
// not part of well-formed UTF-8 becomes the escape \udcXX (XX its value),
// as Python's "surrogateescape" decodes it, so nothing is lost.
std::string JsonString(const std::string& text);

}  // namespace talvor::cli
