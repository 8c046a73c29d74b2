// Registration order of the standard library.
#include "script/lib/MossyStandardLibrary.h"

namespace Mossy {

void registerStandardLibrary(MossyVM& vm)
{
    registerTextLibrary(vm);
    registerDataLibrary(vm);
}

} // namespace Mossy
