#include "test_util.h"

#include <unistd.h>

#include <fstream>
#include <locale>
#include <sstream>

namespace talvor::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "talvor-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may take write permission away; give it back so removal works.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<float> SecondColumn(const std::string& path) {
  std::ifstream in(path);
  std::vector<float> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    double x = 0, y = 0;
    if (fields >> x >> y) out.push_back(static_cast<float>(y));
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RealSample(const std::string& relative) {
  std::filesystem::path p = std::filesystem::path(TALVOR_SAMPLES_DIR) / relative;
  return std::filesystem::exists(p) ? p.string() : std::string();
}

}  // namespace talvor::test
