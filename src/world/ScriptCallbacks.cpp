// The argument check of the callback table; the rows are in the header so
// the names are known at compile time.
#include "world/ScriptCallbacks.h"

namespace {

bool fits(CallbackArg arg, const Mossy::Value& value)
{
    switch (arg) {
    case CallbackArg::Table: return value.kind == Mossy::kTable || value.isNull();
    case CallbackArg::Int: return value.kind == Mossy::kInt;
    case CallbackArg::Point: return value.kind == Mossy::kPoint;
    case CallbackArg::String: return value.kind == Mossy::kString;
    case CallbackArg::Any: return true;
    }
    return false;
}

} // namespace

bool callbackArgumentsFit(ScriptCallback callback, std::span<const Mossy::Value> args)
{
    const CallbackRow& row = callbackRow(callback);
    if (args.size() != row.argCount)
        return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (!fits(row.args[i], args[i]))
            return false;
    return true;
}
