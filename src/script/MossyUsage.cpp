// The process-wide usage dictionary and the usage error natives report
// from it.
#include "script/MossyUsage.h"

#include "core/GGDictionary.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "script/MossyVM.h"

namespace Mossy {

GGDictionary* usageDictionary()
{
    // Kept for the whole run, like the natives whose texts it holds.
    static GGDictionary* dictionary = GGDictionary::make();
    return dictionary;
}

void enterUsage(const char* key, const char* text)
{
    usageDictionary()->setObjectOwned(key, GGString::make(text));
}

const char* usageFor(const char* key)
{
    GGString* text = asString(usageDictionary()->objectFor(key));
    return text ? text->text() : nullptr;
}

int usageError(Thread& thread)
{
    const char* key = thread.nativeUsageKey();
    const char* text = key ? usageFor(key) : nullptr;
    return thread.reportError(kErrorGeneric, "%s", text ? text : "Unknown cmd");
}

} // namespace Mossy
