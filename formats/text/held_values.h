// The data step of text formats that parse their values together with the
// headers (into ReadContext::held_values).
#pragma once

#include <cstdint>

#include "core/codec.h"

namespace talvor {

// Copies the held values into values; ctx.values_read tells how many there were.
int ReadHeldValues(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

}  // namespace talvor
