// Script arrays: one buffer with spare room at both ends, so appending and
// prepending are cheap until the room runs out; then the elements move into
// a new buffer with ten spare places at each end, and at the growing end at
// least as many places again as the array holds, so filling an array one
// element at a time costs amortised constant time per element.
#include "script/MossyHeap.h"
#include "script/MossyOperators.h"

#include <algorithm>
#include <new>

namespace Mossy {

namespace {
constexpr int32_t kSpareRoom = 10;

bool withinLimit(int64_t count) { return static_cast<uint64_t>(count) * sizeof(Value) <= kPayloadLimit; }

// Spare places for the end that ran out: proportional to the size, but never
// past the payload limit when the array itself still fits under it.
int32_t growingRoom(int32_t count)
{
    const int64_t limit = static_cast<int64_t>(kPayloadLimit / sizeof(Value));
    const int64_t wanted = std::max<int64_t>(kSpareRoom, count);
    const int64_t room = std::min<int64_t>(wanted, limit - count - kSpareRoom);
    return static_cast<int32_t>(std::max<int64_t>(room, kSpareRoom));
}

// A new buffer, or none when the memory ran out.
Value* allocate(int64_t count)
{
    try {
        return new Value[static_cast<size_t>(count)];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
} // namespace

Array* Array::make(int32_t count)
{
    Array* array = new Array();
    array->track();
    if (count < 0)
        count = 0;
    array->m_buffer = new Value[count];
    array->m_count = count;
    return array;
}

Array* Array::tryMake(int32_t count)
{
    Array* array = new (std::nothrow) Array();
    if (!array)
        return nullptr;
    array->track();
    array->m_buffer = allocate(std::max(count, 0));
    if (!array->m_buffer) {
        delete array;
        return nullptr;
    }
    array->m_count = std::max(count, 0);
    return array;
}

Array::~Array()
{
    if (countingOn()) {
        for (int32_t i = 0; i < m_count; ++i)
            release(data()[i]);
    }
    delete[] m_buffer;
}

void Array::destroy() { delete this; }

Growth Array::regrow(int32_t front, int32_t back)
{
    const int64_t size = int64_t{front} + m_count + back;
    if (!withinLimit(size))
        return Growth::TooLarge;
    Value* buffer = allocate(size);
    if (!buffer)
        return Growth::OutOfMemory;
    std::copy(data(), data() + m_count, buffer + front);
    delete[] m_buffer;
    m_buffer = buffer;
    m_front = front;
    m_back = back;
    return Growth::Done;
}

bool Array::set(int32_t index, const Value& value)
{
    Value* slot = at(index);
    if (!slot)
        return false;
    assign(*slot, value);
    return true;
}

Growth Array::append(const Value& value)
{
    if (m_back == 0) {
        if (const Growth growth = regrow(kSpareRoom, growingRoom(m_count)); growth != Growth::Done)
            return growth;
    }
    retain(value);
    m_buffer[m_front + m_count] = value;
    ++m_count;
    --m_back;
    return Growth::Done;
}

Growth Array::prepend(const Value& value)
{
    if (m_front == 0) {
        if (const Growth growth = regrow(growingRoom(m_count), kSpareRoom); growth != Growth::Done)
            return growth;
    }
    retain(value);
    --m_front;
    m_buffer[m_front] = value;
    ++m_count;
    return Growth::Done;
}

Growth Array::insertBefore(int32_t index, const Value& value)
{
    if (index <= 0)
        return prepend(value);
    if (index >= m_count)
        return append(value);
    const Growth growth = append(value);
    if (growth == Growth::Done)
        std::rotate(data() + index, data() + m_count - 1, data() + m_count);
    return growth;
}

Growth Array::insertAfter(int32_t index, const Value& value)
{
    return insertBefore(index < 0 ? index : index + 1, value);
}

bool Array::removeAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return false;
    Value old = data()[index];
    std::copy(data() + index + 1, data() + m_count, data() + index);
    --m_count;
    ++m_back;
    data()[m_count] = Value();
    release(old);
    return true;
}

int32_t Array::find(const Value& value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (sameElement(data()[i], value))
            return i;
    }
    return -1;
}

Growth Array::resize(int32_t count, const Value& fill)
{
    if (count < 0)
        count = 0;
    if (!withinLimit(count))
        return Growth::TooLarge;
    Value* buffer = allocate(count);
    if (!buffer)
        return Growth::OutOfMemory;
    const int32_t kept = std::min(count, m_count);
    std::copy(data(), data() + kept, buffer);
    for (int32_t i = kept; i < m_count; ++i)
        release(data()[i]);
    for (int32_t i = kept; i < count; ++i) {
        retain(fill);
        buffer[i] = fill;
    }
    delete[] m_buffer;
    m_buffer = buffer;
    m_count = count;
    m_front = 0;
    m_back = 0;
    return Growth::Done;
}

Array* Array::clone() const
{
    Array* copy = make(m_count);
    for (int32_t i = 0; i < m_count; ++i) {
        retain(data()[i]);
        copy->data()[i] = data()[i];
    }
    return copy;
}

} // namespace Mossy
