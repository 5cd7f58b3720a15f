// Zip containers built in code for the RASX and BRML tests, and the
// damage done to them.
#pragma once

#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace talvor::test {

using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// Writes a zip holding the members (deflated) to path.
inline void WriteZip(const std::string& path, const ZipMembers& members) {
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!zip) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + path);
}

// Rewrites the uncompressed size the central directory gives every member
// (what a reader learns before it inflates anything).
inline void ForgeDeclaredSizes(const std::string& path, uint32_t size) {
  std::string bytes = ReadFile(path);
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
    for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  WriteFile(path, bytes);
}

}  // namespace talvor::test
