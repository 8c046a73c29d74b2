// GGData: a byte buffer for file contents, compiled code and pixel
// read-back. A borrowed buffer belongs to someone else and is not freed.
#pragma once

#include "core/GGObject.h"

#include <cstddef>
#include <cstdint>
#include <span>

class GGData final : public GGObject {
  public:
    enum class Ownership { Copy, Borrow };

    // A fresh +1 buffer with a copy of the bytes, or borrowing them.
    static GGData* make(std::span<const uint8_t> bytes, Ownership ownership = Ownership::Copy);
    static GGData* makeWithLength(size_t length);

    ~GGData() override;
    const char* className() const override { return "GGData"; }

    const uint8_t* bytes() const { return m_bytes; }
    uint8_t* mutableBytes() { return m_bytes; }
    int32_t length() const { return m_length; }
    std::span<const uint8_t> span() const { return {m_bytes, static_cast<size_t>(m_length)}; }
    bool isBorrowed() const { return m_borrowed; }

    // Appending to a borrowed buffer first takes a private copy.
    void appendBytes(std::span<const uint8_t> bytes);

  private:
    GGData() : GGObject(kKindData) {}
    void reserve(size_t capacity);

    uint8_t* m_bytes = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
    bool m_borrowed = false;
};

GGData* dataWithBytes(const void* bytes, size_t length);
GGData* dataWithBytesNoCopy(const void* bytes, size_t length);
GGData* dataWithLength(size_t length);

inline bool isData(const GGObject* obj) { return obj && obj->baseKind() == kKindData; }
inline GGData* asData(GGObject* obj) { return isData(obj) ? static_cast<GGData*>(obj) : nullptr; }
