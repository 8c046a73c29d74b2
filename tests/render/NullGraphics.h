// A graphics context on the recording backend for the length of one test,
// so every test starts with no textures, draws or state of another.
#pragma once

#include "render/GGGraphicsContext.h"
#include "render/GGRenderState.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"

#include <gtest/gtest.h>

class NullGraphicsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        GGGraphicsContext& context = createGraphicsContext(GGBackendKind::Null);
        m_backend = dynamic_cast<GGNullBackend*>(&context.backend());
        transformStack().reset();
        transformStack().setProjection(0, 0, 64, 32);
    }
    void TearDown() override { resetRenderState(); }

    GGNullBackend& backend() { return *m_backend; }
    GGGraphicsRenderer& renderer() { return graphicsContext().renderer(); }

    // A window target of the fixed size, as the application attaches it.
    void attachWindow(GGPoint size = {64, 32})
    {
        renderer().setFixedRenderSize(size);
        ASSERT_EQ(renderer().attachWindow(nullptr, true), GGGraphicsRenderer::AttachResult::Attached);
    }

  private:
    GGNullBackend* m_backend = nullptr;
};
