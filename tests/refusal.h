// One check for "this file is refused, and the message says why", shared by
// the reader tests so that every reader's refusals are judged alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/document.h"

namespace talvor::test {

// Opens path (range `range`) into doc through the same entry the program
// uses, and succeeds when the open failed with a message holding
// message_part. On a mismatch the result names what happened instead. The
// document stays open for further checks (its format, the usage flag).
::testing::AssertionResult IsRefused(CTalvorDoc& doc, const std::string& path, const std::string& message_part,
                                     int32_t range = 1);
// The same, in a document of its own.
::testing::AssertionResult IsRefused(const std::string& path, const std::string& message_part, int32_t range = 1);

}  // namespace talvor::test
