// Script arrays: one buffer with spare room at both ends, so appending and
// prepending are cheap until the room runs out; then the elements move into
// a new buffer with ten spare places at each end.
#include "script/MossyHeap.h"
#include "script/MossyOperators.h"

#include <algorithm>

namespace Mossy {

namespace {
constexpr int32_t kSpareRoom = 10;
}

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

Array::~Array()
{
    if (countingOn()) {
        for (int32_t i = 0; i < m_count; ++i)
            release(data()[i]);
    }
    delete[] m_buffer;
}

void Array::destroy() { delete this; }

void Array::regrow(int32_t front, int32_t back)
{
    Value* buffer = new Value[front + m_count + back];
    std::copy(data(), data() + m_count, buffer + front);
    delete[] m_buffer;
    m_buffer = buffer;
    m_front = front;
    m_back = back;
}

bool Array::set(int32_t index, const Value& value)
{
    Value* slot = at(index);
    if (!slot)
        return false;
    assign(*slot, value);
    return true;
}

void Array::append(const Value& value)
{
    if (m_back == 0)
        regrow(kSpareRoom, kSpareRoom);
    retain(value);
    m_buffer[m_front + m_count] = value;
    ++m_count;
    --m_back;
}

void Array::prepend(const Value& value)
{
    if (m_front == 0)
        regrow(kSpareRoom, kSpareRoom);
    retain(value);
    --m_front;
    m_buffer[m_front] = value;
    ++m_count;
}

void Array::insertBefore(int32_t index, const Value& value)
{
    if (index <= 0) {
        prepend(value);
        return;
    }
    if (index >= m_count) {
        append(value);
        return;
    }
    append(value);
    std::rotate(data() + index, data() + m_count - 1, data() + m_count);
}

void Array::insertAfter(int32_t index, const Value& value)
{
    insertBefore(index < 0 ? index : index + 1, value);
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

void Array::resize(int32_t count, const Value& fill)
{
    if (count < 0)
        count = 0;
    Value* buffer = new Value[count];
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
