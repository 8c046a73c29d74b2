// The 4x4 float matrix every drawing part passes around. Row-vector
// convention: a point is a row vector multiplied on the left, so translation
// sits in the fourth row and a × b applies a first, then b.
#pragma once

#include <array>

struct GGMatrix4 {
    // m[row][column]
    std::array<std::array<float, 4>, 4> m{};

    static constexpr GGMatrix4 identity()
    {
        GGMatrix4 result;
        for (int i = 0; i < 4; ++i)
            result.m[i][i] = 1;
        return result;
    }

    const float* data() const { return &m[0][0]; }
    bool operator==(const GGMatrix4&) const = default;
};

// a × b.
GGMatrix4 multiply(const GGMatrix4& a, const GGMatrix4& b);

struct GGVector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

// The row vector v × m.
GGVector4 transformRow(const GGVector4& v, const GGMatrix4& m);
