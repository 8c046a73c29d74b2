// The usage dictionary: native name (or a shared key such as
// "actorAt|objectAt") to the usage text the console shows. Natives enter
// their text when they are registered.
#pragma once

class GGDictionary;

namespace Mossy {

GGDictionary* usageDictionary();
void enterUsage(const char* key, const char* text);
// The text entered for key, or null.
const char* usageFor(const char* key);

} // namespace Mossy
