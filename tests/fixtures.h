// Records and files built in code with the project's own writers.
#pragma once

#include <string>
#include <vector>

#include "core/document.h"

namespace talvor::test {

// A small, fully described 2-theta scan: Cu, start 10, step 0.02.
void FillSampleRecord(CTalvorDoc& doc, const std::vector<float>& values);
// Writes a DIFFRACplus file of the sample record with these values.
std::string WriteDiffracPlus(const std::string& path, const std::vector<float>& values);

}  // namespace talvor::test
