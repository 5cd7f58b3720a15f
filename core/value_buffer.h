// Memory for a range's intensities that is quick to fill.
#pragma once

#include <cstddef>
#include <vector>

namespace talvor {

// Reserves room for count values in values. Large buffers are backed by
// huge pages where the kernel offers them; the contents are not touched.
void ReserveValues(std::vector<float>& values, std::size_t count);

}  // namespace talvor
