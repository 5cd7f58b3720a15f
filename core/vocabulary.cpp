#include "core/vocabulary.h"

namespace talvor {

// Placeholder until the tables are filled in.
std::string_view LookupText(Vocabulary, int32_t, Column) { return {}; }

}  // namespace talvor
