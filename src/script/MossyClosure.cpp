// Closures and call frames. A frame that no closure captured is recycled
// as soon as its call returns, whatever the counting switch says, since
// nothing can reach it any more; so a script making millions of calls runs
// in flat memory. Captured frames live as long as their closures (forever
// with counting off).
#include "script/MossyHeap.h"
#include "script/MossyVM.h"

#include <algorithm>
#include <cstdio>

namespace Mossy {

FunctionClosure* FunctionClosure::makeClosure(Prototype* proto, FunctionClosure* parentFrame,
                                              Table* thisTable)
{
    FunctionClosure* closure = new FunctionClosure();
    closure->track();
    closure->proto = proto;
    closure->parentFrame = parentFrame;
    closure->thisTable = thisTable;
    if (countingOn()) {
        if (parentFrame)
            parentFrame->addRef();
        if (thisTable)
            thisTable->addRef();
    }
    return closure;
}

FunctionClosure::~FunctionClosure()
{
    clearFrame();
    delete[] locals;
}

void FunctionClosure::describe(char* out, size_t size) const
{
    std::snprintf(out, size, "closure %s", proto && proto->name ? proto->name->text() : "(null)");
}

void FunctionClosure::destroy()
{
    if (isFrame)
        returnToPool();
    else
        delete this;
}

void FunctionClosure::returnToPool()
{
    clearFrame();
    captured = false;
    parentFrame = g_heap.freeFrames;
    g_heap.freeFrames = this;
}

FunctionClosure* FunctionClosure::takeFrame(Prototype* proto, int32_t localCount)
{
    FunctionClosure* frame = g_heap.freeFrames;
    if (frame) {
        g_heap.freeFrames = frame->parentFrame;
        frame->parentFrame = nullptr;
    } else {
        frame = new FunctionClosure();
        frame->track();
        frame->isFrame = true;
    }
    if (frame->localCapacity < localCount) {
        delete[] frame->locals;
        frame->locals = new Value[localCount];
        frame->localCapacity = localCount;
    }
    frame->localCount = localCount;
    frame->proto = proto;
    frame->ip = proto->code.data();
    // Held by the call stack while it runs.
    if (countingOn())
        frame->addRef();
    return frame;
}

void FunctionClosure::clearFrame()
{
    const bool counting = countingOn();
    if (counting) {
        for (int32_t i = 0; i < localCount; ++i)
            release(locals[i]);
    }
    std::fill(locals, locals + localCount, Value());
    if (counting) {
        if (parentFrame)
            parentFrame->releaseRef();
        if (thisTable)
            thisTable->releaseRef();
    }
    parentFrame = nullptr;
    thisTable = nullptr;
    savedThis = nullptr;
    hasSavedThis = false;
}

void FunctionClosure::finishCall()
{
    // With counting on, the call stack's hold goes and the frame returns to
    // the pool when no closure holds it either.
    if (countingOn())
        releaseRef();
    else if (!captured)
        returnToPool();
}

void forgetFramePool() { g_heap.freeFrames = nullptr; }

} // namespace Mossy
