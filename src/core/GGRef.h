// The owning handle for engine objects. Copy retains, destruction releases,
// assignment retains the new value before releasing the old one. A raw
// pointer becomes a handle only by a named choice: GGRef::adopt takes over a
// fresh +1 reference (what make() returns) without retaining, GGRef::retain
// takes a borrowed one (autoreleased, or owned elsewhere) and retains it.
// Picking the wrong one leaks or frees too early, so neither happens silently.
#pragma once

#include "core/GGObject.h"

#include <cstddef>
#include <utility>

template <class T> class GGRef {
  public:
    GGRef() = default;
    GGRef(std::nullptr_t) {}
    // Retains, as GGRef::retain does; explicit so that a fresh +1 object is
    // never taken in without a visible choice.
    explicit GGRef(T* ptr) : m_ptr(ptr) { ::retain(ptr); }
    GGRef(const GGRef& other) : m_ptr(other.m_ptr) { ::retain(m_ptr); }
    GGRef(GGRef&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> GGRef(const GGRef<U>& other) : m_ptr(other.get())
    {
        ::retain(m_ptr);
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> GGRef(GGRef<U>&& other)
    noexcept : m_ptr(other.leakRef()) {}
    ~GGRef() { ::release(m_ptr); }

    // Takes over the caller's +1 reference.
    [[nodiscard]] static GGRef adopt(T* ptr)
    {
        GGRef ref;
        ref.m_ptr = ptr;
        return ref;
    }
    // Adds a reference of its own to a borrowed pointer.
    [[nodiscard]] static GGRef retain(T* ptr) { return GGRef(ptr); }

    GGRef& operator=(const GGRef& other)
    {
        assign(other.m_ptr);
        return *this;
    }
    GGRef& operator=(GGRef&& other) noexcept
    {
        T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
        ::release(old);
        return *this;
    }
    // No assignment from a raw pointer: it would have to pick adopt or retain
    // silently. Assign GGRef::adopt(...) or GGRef::retain(...) instead.
    GGRef& operator=(T*) = delete;
    GGRef& operator=(std::nullptr_t)
    {
        ::release(std::exchange(m_ptr, nullptr));
        return *this;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const GGRef& other) const { return m_ptr == other.m_ptr; }
    bool operator==(const T* ptr) const { return m_ptr == ptr; }

    // Gives up ownership without releasing: the caller now holds the reference.
    [[nodiscard]] T* leakRef() { return std::exchange(m_ptr, nullptr); }

  private:
    void assign(T* ptr)
    {
        ::retain(ptr);
        ::release(std::exchange(m_ptr, ptr));
    }

    T* m_ptr = nullptr;
};
