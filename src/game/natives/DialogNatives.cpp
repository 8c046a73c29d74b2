/*
 * Exposes the dialog module to scripts through three natives that forward to the free dialog
 * functions. startZudo reads two entities, either of which may be null, and a "FILE" or
 * "FILE:NODE" name, and pushes 1 when the dialog starts. endZudo pushes nothing, and zudoChoice
 * pushes 0 or -1 from the pick.
 */
#include "game/natives/DialogNatives.h"

#include "core/GGString.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeap.h"

namespace {

using Mossy::Thread;

// An entity argument that may be null (a dialog may have no second party);
// false after reporting any other value that names no entity.
bool readOptionalEntity(Thread& thread, int index, Entity** out)
{
    *out = nullptr;
    if (thread.argValue(index).isNull())
        return true;
    *out = readEntity(thread, index);
    return *out != nullptr;
}

int startZudoNative(Thread& thread, int)
{
    Entity* first = nullptr;
    Entity* second = nullptr;
    // Arguments count back from the top: the first entity at -3, the second at -2 and the name at
    // -1.
    if (!readOptionalEntity(thread, -3, &first) || !readOptionalEntity(thread, -2, &second))
        return Mossy::kErrorGeneric;
    Mossy::String* name = thread.argStringObject(-1);
    if (!name)
        return usageError(thread, "startZudo");
    GGString* fileAndNode = stringWithBytes(name->text(), name->length());
    // A dialog that cannot start becomes a generic error for the calling script.
    if (!startZudo(first, second, fileAndNode))
        return Mossy::kErrorGeneric;
    return pushed(thread.pushInt(1));
}

int endZudoNative(Thread&, int)
{
    endZudo();
    return 0;
}

int zudoChoiceNative(Thread& thread, int)
{
    int32_t index = 0;
    if (thread.argInt(-1, &index) != 0)
        return usageError(thread, "zudoChoice");
    return pushed(thread.pushInt(zudoChoice(index)));
}

// Each native takes exactly its argument count, as the minimum and maximum show.
constexpr Mossy::NativeEntry kDialogNatives[] = {
    {"startZudo", 3, 3, startZudoNative, "startZudo", "startZudo(entity,entity,filename)"},
    {"endZudo", 0, 0, endZudoNative, "endZudo", "endZudo()"},
    {"zudoChoice", 1, 1, zudoChoiceNative, "zudoChoice", "zudoChoice(index)"},
};

} // namespace

void registerDialogNatives(Mossy::MossyVM& vm) { vm.registerNatives(kDialogNatives); }
