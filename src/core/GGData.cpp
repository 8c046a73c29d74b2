// GGData: owned or borrowed byte buffers.
#include "core/GGData.h"

#include <algorithm>
#include <cstring>

// A borrowed buffer points at the caller's bytes with capacity equal to length, so the caller must
// keep them alive for the buffer's life.
GGData* GGData::make(std::span<const uint8_t> bytes, Ownership ownership)
{
    GGData* data = new GGData;
    if (ownership == Ownership::Borrow) {
        data->m_bytes = const_cast<uint8_t*>(bytes.data());
        data->m_length = static_cast<int32_t>(bytes.size());
        data->m_capacity = data->m_length;
        data->m_borrowed = true;
        return data;
    }
    data->appendBytes(bytes);
    return data;
}

GGData* GGData::makeWithLength(size_t length)
{
    GGData* data = new GGData;
    data->reserve(length);
    // reserve allocates at least 16 bytes even for length 0, so the memset always has a buffer.
    std::memset(data->m_bytes, 0, length);
    data->m_length = static_cast<int32_t>(length);
    return data;
}

GGData::~GGData()
{
    if (!m_borrowed)
        delete[] m_bytes;
}

// A borrowed buffer is always copied, even when it is large enough, so it is never written or
// freed here. Growth takes the largest of the request, twice the capacity and 16: appending 10
// bytes to 10 held in 16 gives max(20, 32, 16) = 32.
void GGData::reserve(size_t capacity)
{
    if (!m_borrowed && m_bytes && capacity <= static_cast<size_t>(m_capacity))
        return;
    const size_t grown = std::max({capacity, static_cast<size_t>(m_capacity) * 2, size_t{16}});
    uint8_t* bytes = new uint8_t[grown];
    if (m_length > 0)
        std::memcpy(bytes, m_bytes, static_cast<size_t>(m_length));
    if (!m_borrowed)
        delete[] m_bytes;
    m_bytes = bytes;
    m_capacity = static_cast<int32_t>(grown);
    m_borrowed = false;
}

void GGData::appendBytes(std::span<const uint8_t> bytes)
{
    reserve(static_cast<size_t>(m_length) + bytes.size());
    if (!bytes.empty())
        std::memcpy(m_bytes + m_length, bytes.data(), bytes.size());
    m_length += static_cast<int32_t>(bytes.size());
}

GGData* dataWithBytes(const void* bytes, size_t length)
{
    // Null bytes give an empty buffer whatever the length.
    return madeByFactory(GGData::make({static_cast<const uint8_t*>(bytes), bytes ? length : 0}));
}

GGData* dataWithBytesNoCopy(const void* bytes, size_t length)
{
    return madeByFactory(
        GGData::make({static_cast<const uint8_t*>(bytes), bytes ? length : 0}, GGData::Ownership::Borrow));
}

GGData* dataWithLength(size_t length) { return madeByFactory(GGData::makeWithLength(length)); }
