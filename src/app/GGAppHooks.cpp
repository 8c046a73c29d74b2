// The hooks the application installs in the script library.
#include "app/GGAppHooks.h"

#include "render/GGSpriteSheet.h"
#include "script/host/ScriptHost.h"

#include <string>

// Splits the text at its colon and asks the sprite sheets whether that sheet has that frame.
bool sheetFrameNamed(const char* qualified)
{
    if (!qualified)
        return false;
    const std::string text = qualified;
    const size_t colon = text.find(':');
    // Exactly one colon is required: "hero:walk" asks sheet "hero" for frame "walk", while "hero"
    // or "a:b:c" is refused here without asking the sheets.
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
        return false;
    return sheetHasFrame(text.substr(0, colon).c_str(), text.substr(colon + 1).c_str());
}

void installScriptAssetHooks() { Mossy::setDefaultSheetFrameHook(sheetFrameNamed); }
