// Registration order of the standard library and its hooks.
#include "script/lib/MossyStandardLibrary.h"

namespace Mossy {

namespace {
GameTimeHook gGameTime = nullptr;
SheetFrameHook gSheetFrame = nullptr;
} // namespace

void registerStandardLibrary(MossyVM& vm)
{
    registerTextLibrary(vm);
    registerDataLibrary(vm);
}

void setGameTimeHook(GameTimeHook hook) { gGameTime = hook; }

double gameTimeNow() { return gGameTime ? gGameTime() : 0.0; }

void setSheetFrameHook(SheetFrameHook hook) { gSheetFrame = hook; }

bool sheetFrameExists(const char* name) { return gSheetFrame && gSheetFrame(name); }

} // namespace Mossy
