// The usage dictionary: native name (or a shared key such as
// "actorAt|objectAt") to the usage text the console shows. Natives enter
// their text when they are registered, and report it when a call fits none
// of their forms.
#pragma once

class GGDictionary;

namespace Mossy {

class Thread;

GGDictionary* usageDictionary();
void enterUsage(const char* key, const char* text);
// The text entered for key, or null.
const char* usageFor(const char* key);

// Reports the usage text of the native the thread is running as a script
// error ("Unknown cmd" when there is none) and returns the failure for the
// handler to return.
int usageError(Thread& thread);

} // namespace Mossy
