// Shader parameter cells: a type and 16 floats of storage.
#include "render/ShaderParameterCell.h"

#include <algorithm>

ShaderParameterCell* ShaderParameterCell::make(Type type)
{
    auto* cell = new ShaderParameterCell(type);
    if (type == Type::Float4x4)
        cell->setMatrix(GGMatrix4::identity());
    return cell;
}

void ShaderParameterCell::setMatrix(const GGMatrix4& matrix)
{
    std::copy_n(matrix.data(), 16, m_values.begin());
}
