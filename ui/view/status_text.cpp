#include "ui/view/status_text.h"

#include "core/cformat.h"

namespace talvor {

std::string DocumentSummary(const std::string& format_name, long long points, int range, int ranges) {
  // The codec names end in a full stop, as the conversion note writes them.
  std::string name = format_name;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  std::string text = name.empty() ? std::string() : name + ", ";
  text += GroupDigits(points) + (points == 1 ? " point" : " points");
  if (ranges > 1) text += CFormat(", range %d of %d", range, ranges);
  return text;
}

std::string SavedText(const std::string& file_name) { return "Saved " + file_name; }

}  // namespace talvor
