#include "core/view/status_text.h"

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

bool SaveAsOffersAllRanges(bool format_holds_ranges, int loaded_ranges) {
  return format_holds_ranges && loaded_ranges > 1;
}

std::string SaveAllRangesQuestion(const std::string& file_name, int shown_range, int loaded_ranges) {
  return CFormat("Write all %d ranges into ", loaded_ranges) + file_name + "?\n\n" +
         CFormat("Yes writes every range; No writes range %d only, the one shown.", shown_range);
}

std::string SavedRangeText(const std::string& file_name, int range, int ranges_in_file) {
  if (ranges_in_file <= 1) return SavedText(file_name);
  return SavedText(file_name) + CFormat(": range %d of %d only (the source file holds %d ranges)", range, ranges_in_file,
                                        ranges_in_file);
}

std::string SavedRangesText(const std::string& file_name, int written, int ranges_in_file) {
  if (ranges_in_file <= 1 && written <= 1) return SavedText(file_name);
  if (written >= ranges_in_file) return SavedText(file_name) + CFormat(": all %d ranges", written);
  return SavedText(file_name) +
         CFormat(": %d of %d ranges (the others could not be read)", written, ranges_in_file);
}

}  // namespace talvor
