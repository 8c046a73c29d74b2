// Arrays, type tests, files, clocks, preferences, asset checks and
// tab-separated tables.
#include "script/MossyVM.h"
#include "script/lib/MossyStandardLibrary.h"

namespace Mossy {

void registerDataLibrary(MossyVM& vm) {}

} // namespace Mossy
