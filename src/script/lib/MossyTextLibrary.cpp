// Random numbers, mathematics, conversions, regular expressions and strings.
#include "script/MossyVM.h"
#include "script/lib/MossyStandardLibrary.h"

namespace Mossy {

void registerTextLibrary(MossyVM& vm) {}

} // namespace Mossy
