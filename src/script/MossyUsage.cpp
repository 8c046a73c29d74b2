// The process-wide usage dictionary.
#include "script/MossyUsage.h"

#include "core/GGDictionary.h"
#include "core/GGRef.h"
#include "core/GGString.h"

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

} // namespace Mossy
