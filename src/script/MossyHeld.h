// A script value held by C++ code. While counting is on the handle keeps a
// reference on the value's heap object for as long as it lives; while it is
// off retaining and releasing do nothing, so a handle costs what a plain
// value costs. The instruction loop keeps plain values: handles are for
// code outside it that keeps a value past the next instruction.
#pragma once

#include "script/MossyValue.h"

#include <utility>

namespace Mossy {

class Held {
  public:
    Held() = default;
    // Holds the value: retained here, released when the handle goes.
    explicit Held(const Value& value) : m_value(value) { retain(m_value); }
    // Takes over a hold the caller already has (a value popped off a
    // thread's stack, say) without retaining again.
    static Held adopt(const Value& value)
    {
        Held held;
        held.m_value = value;
        return held;
    }

    Held(const Held& other) : m_value(other.m_value) { retain(m_value); }
    Held(Held&& other) noexcept : m_value(other.m_value) { other.m_value = Value(); }
    Held& operator=(const Held& other)
    {
        assign(m_value, other.m_value);
        return *this;
    }
    Held& operator=(Held&& other) noexcept
    {
        if (this != &other) {
            const Value old = m_value;
            m_value = other.m_value;
            other.m_value = Value();
            release(old);
        }
        return *this;
    }
    ~Held() { release(m_value); }

    const Value& get() const { return m_value; }
    const Value* operator->() const { return &m_value; }
    const Value& operator*() const { return m_value; }

  private:
    Value m_value;
};

} // namespace Mossy
