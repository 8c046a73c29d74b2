// A named shader value shared between its owner and the drawables it is bound
// into: the owner updates it before each draw and every bound drawable sees
// the new value at its next draw, without touching its parameter table.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "render/GGMatrix.h"

#include <array>
#include <span>

class ShaderParameterCell final : public GGObject {
  public:
    enum class Type { Float, Float2, Float4, Float4x4 };

    // A fresh +1 cell holding zeros (the identity for a matrix).
    static ShaderParameterCell* make(Type type);

    const char* className() const override { return "ShaderParameterCell"; }

    Type type() const { return m_type; }
    void setFloat(float value) { m_values[0] = value; }
    void setFloat2(float x, float y)
    {
        m_values[0] = x;
        m_values[1] = y;
    }
    void setFloat4(float x, float y, float z, float w)
    {
        m_values[0] = x;
        m_values[1] = y;
        m_values[2] = z;
        m_values[3] = w;
    }
    void setColor(const GGColor& color) { setFloat4(color.r, color.g, color.b, color.a); }
    void setMatrix(const GGMatrix4& matrix);

    // All 16 floats; the type says how many mean something.
    std::span<const float, 16> values() const { return m_values; }

  private:
    explicit ShaderParameterCell(Type type) : m_type(type) {}

    Type m_type;
    std::array<float, 16> m_values{};
};
