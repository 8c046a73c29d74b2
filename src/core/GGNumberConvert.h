// Number conversions that the object model and the script VM share, so a
// float reads as the same integer whichever of them converts it.
#pragma once

#include <cstdint>
#include <limits>

// Truncation toward zero. NaN and numbers outside the int range give
// INT32_MIN, the answer of the processor's own conversion, which scripts and
// stored values have always seen; testing the range first keeps the C++
// conversion defined.
inline int32_t truncateToInt(float value)
{
    return value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value)
                                                            : std::numeric_limits<int32_t>::min();
}
