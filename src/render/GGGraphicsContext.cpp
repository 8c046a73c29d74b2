// The process-wide graphics context and the graphics start-up sequence.
#include "render/GGGraphicsContext.h"

#include "core/GGLog.h"
#include "render/GGRenderState.h"

// The members are built in declaration order, backend first, so *m_backend already exists when the
// device and renderer take references to it; moving the backend's declaration below them would
// hand them a reference to nothing.
GGGraphicsContext::GGGraphicsContext(GGBackendKind kind)
    : m_backend(makeGraphicsBackend(kind)), m_device(std::make_unique<GGGraphicsDevice>(*m_backend)),
      m_renderer(std::make_unique<GGGraphicsRenderer>(*m_backend))
{
}

// The renderer goes first: its drawables and target still talk to the
// backend the device made.
GGGraphicsContext::~GGGraphicsContext()
{
    m_renderer.reset();
    // After this body the backend member is destroyed, so it outlives both objects that hold
    // references to it.
    m_device.reset();
}

void GGGraphicsContext::setDefaultTextureFilter(bool minLinear, bool magLinear)
{
    m_defaultMinLinear = minLinear;
    m_defaultMagLinear = magLinear;
}

// Example: override 0 returns the request unchanged, override 1 returns false (nearest) whatever
// was asked, and 2 or -1 return true (linear).
bool GGGraphicsContext::filterAfterOverride(bool requestedLinear, int32_t overrideSetting)
{
    if (overrideSetting == 0)
        return requestedLinear;
    return overrideSetting != 1;
}

GGGraphicsContext& graphicsContext()
{
    if (!g_graphicsContext)
        g_graphicsContext = std::make_unique<GGGraphicsContext>(GGBackendKind::OpenGL);
    return *g_graphicsContext;
}

GGGraphicsContext& createGraphicsContext(GGBackendKind kind)
{
    // The new context is built before the assignment destroys any previous one, so two backends
    // exist briefly.
    g_graphicsContext = std::make_unique<GGGraphicsContext>(kind);
    return *g_graphicsContext;
}

void destroyGraphicsContext() { g_graphicsContext.reset(); }

bool hasGraphicsContext() { return g_graphicsContext != nullptr; }

void startGraphics(SDL_Window* window, int32_t videoDeviceIndex)
{
    GGGraphicsContext& context = graphicsContext();
    GGGraphicsDevice& device = context.device();
    if (!device.initializeDevice(videoDeviceIndex, context.settings()))
        logFatal("Your graphics card does not support the %s features the game requires.",
                 device.rendererName().c_str());
    // Points into the device's stored name, which stays in place while the device lives.
    const char* name = device.rendererName().c_str();
    switch (context.renderer().attachWindow(window, context.settings().vsync)) {
    case GGGraphicsRenderer::AttachResult::NoCommandContext:
        logFatal("Failed to create a %s renderer.", name);
    case GGGraphicsRenderer::AttachResult::NoWindowTarget:
        logFatal("Failed to create a %s render target for the main window.", name);
    case GGGraphicsRenderer::AttachResult::Attached: break;
    }
    if (!context.backend().createPipelines())
        logFatal("Failed to create a %s renderer.", name);
}
