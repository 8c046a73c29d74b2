// Hooks the application installs at start-up so lower layers reach higher
// ones without including them: here, the script library's check whether a
// "sheet:frame" asset exists, answered by the sprite sheets.
#pragma once

// True when the text names a frame of a sprite sheet as "sheet:frame".
bool sheetFrameNamed(const char* qualified);
void installScriptAssetHooks();
