#include "platform/library_search.hpp"

namespace bq::platform {

// The dynamic loader looks where the system and the program's run path say;
// neither the program's folder nor the current one is among them unless the
// build puts it there, and this one does not.
support::Result<void> limit_library_search() { return {}; }

}  // namespace bq::platform
