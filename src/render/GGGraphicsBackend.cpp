// The backend factory: the one place that knows both backends.
#include "render/GGGraphicsBackend.h"

#include "render/backend/gl/GGGLBackend.h"
#include "render/backend/null/GGNullBackend.h"

std::unique_ptr<GGGraphicsBackend> makeGraphicsBackend(GGBackendKind kind)
{
    switch (kind) {
    case GGBackendKind::Null: return std::make_unique<GGNullBackend>();
    case GGBackendKind::OpenGL: return std::make_unique<GGGLBackend>();
    }
    return nullptr;
}
