// The preference natives: script values stored into and read back from the
// user preferences (Prefs.json) and the private preferences (Save.dat), the
// counter the private store keeps, and the save of both.
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "core/GGUserPrefs.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"

namespace Mossy {

namespace {

// Stores the last argument under the key named by the one before it. Null removes the key; points,
// ints, floats and strings keep their own kind; arrays and tables are made into engine objects
// first. Any other kind is reported as an error.
int storePref(Thread& thread, GGUserPrefs* prefs)
{
    const char* key = nullptr;
    thread.argString(-2, &key);
    const Value v = thread.argValue(-1);
    switch (v.kind) {
    case kNull: prefs->remove(key); return 0;
    case kPoint: prefs->setPoint(key, {v.point.x, v.point.y}); return 0;
    case kInt: prefs->setInt(key, v.i); return 0;
    case kFloat: prefs->setFloat(key, v.f); return 0;
    case kString: prefs->setObject(key, engineString(v.string).get()); return 0;
    case kArray:
    case kTable: prefs->setObjectOrRemove(key, valueToObject(v)); return 0;
    default: return thread.reportError(kErrorGeneric, "Saving unreconized value to Prefs.");
    }
}

// Answers the stored value in the script kind it holds. With a second argument that is a string,
// int or float, that value is handed to the store as the fallback for a missing key.
int readPref(Thread& thread, int n, GGUserPrefs* prefs)
{
    GGRef<GGObject> fallback;
    if (n == 2) {
        const Value v = thread.argValue(-1);
        if (v.kind == kString)
            fallback = engineString(v.string);
        else if (v.kind == kInt)
            fallback = GGRef<GGObject>::retain(numberWithInt(v.i));
        else if (v.kind == kFloat)
            fallback = GGRef<GGObject>::retain(numberWithFloat(v.f));
    }
    const char* key = nullptr;
    if (thread.argString(-n, &key) < 0)
        return thread.reportError(kErrorGeneric, "Use getUserPref(string,[default_value])");
    GGObject* stored = prefs->getObject(key, fallback.get());
    // When the store yields nothing, the second argument is answered exactly as given, or null
    // when there is only the key.
    if (!stored)
        return thread.pushValue(n == 2 ? thread.argValue(-1) : Value()) ? 1 : -1;
    if (const GGString* text = asString(stored))
        return thread.pushString(text->view()) ? 1 : -1;
    if (isArray(stored) || isDictionary(stored))
        return thread.pushObject(stored) ? 1 : -1;
    if (const GGNumber* number = asNumber(stored)) {
        // Asked with a text default, a number answers as text.
        if (isString(fallback.get()))
            return thread.pushString(number->stringValue()->view()) ? 1 : -1;
        // A float number stays a float; any other number answers as an int.
        if (number->isFloat())
            return thread.pushFloat(number->floatValue()) ? 1 : -1;
        return thread.pushInt(number->intValue()) ? 1 : -1;
    }
    if (isPointObject(stored)) {
        const GGPoint p = static_cast<GGPointObject*>(stored)->point();
        return thread.pushPoint(p.x, p.y) ? 1 : -1;
    }
    // A stored object of any other kind answers nothing.
    return 0;
}

int nativeSetuserpref(Thread& thread, int) { return storePref(thread, userPrefs()); }

int nativeGetuserpref(Thread& thread, int n) { return readPref(thread, n, userPrefs()); }

int nativeSetprivatepref(Thread& thread, int) { return storePref(thread, privatePrefs()); }

int nativeGetprivatepref(Thread& thread, int n) { return readPref(thread, n, privatePrefs()); }

// Adds the second argument to the private number under the key, then stores the sum as an int and
// answers it. A missing or non-number stored value counts as 0. For example, stored 5 plus 3
// stores and answers 8.
int nativeAddprivatepref(Thread& thread, int n)
{
    const char* key = nullptr;
    thread.argString(-n, &key);
    // Called with the key alone, the amount is 0: the stored number is
    // written back as an int and answered.
    int32_t amount = 0;
    if (n == 2)
        thread.argInt(-1, &amount);
    GGUserPrefs* prefs = privatePrefs();
    const GGObject* stored = key ? prefs->getObject(key, nullptr) : nullptr;
    // Wraps around like the 32-bit sum it is.
    const int32_t sum =
        isNumber(stored)
            ? static_cast<int32_t>(static_cast<uint32_t>(stored->intValue()) + static_cast<uint32_t>(amount))
            : amount;
    prefs->setInt(key, sum);
    return thread.pushInt(sum) ? 1 : -1;
}

// Writes the user store and then the private store, each only when it has changed. Answers
// nothing.
int nativeSyncprefs(Thread&, int)
{
    userPrefs()->save(GGPrefsSave::IfChanged);
    privatePrefs()->save(GGPrefsSave::IfChanged);
    return 0;
}

} // namespace

// Each entry gives the name, the least and the most argument counts, the native, and the usage
// text.
constexpr NativeEntry kPrefsNatives[] = {
    {"setuserpref", 2, 2, nativeSetuserpref, "setuserpref(key,value)"},
    {"getuserpref", 1, 2, nativeGetuserpref, "getuserpref(key,default=null)"},
    {"setprivatepref", 2, 2, nativeSetprivatepref, "setprivatepref(key,value)"},
    {"getprivatepref", 1, 2, nativeGetprivatepref, "getprivatepref(key,default=null)"},
    {"addprivatepref", 1, 2, nativeAddprivatepref, "addprivatepref(key,value)"},
    {"syncprefs", 0, 0, nativeSyncprefs, "syncprefs()"},
};

// registerDataLibrary registers these after the type and clock natives and before the asset
// loaders.
std::span<const NativeEntry> prefsNatives() { return kPrefsNatives; }

} // namespace Mossy
