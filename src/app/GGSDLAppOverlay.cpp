// The overlay context (Dear ImGui) and its capture flags.
#include "app/GGSDLAppOverlay.h"

#include "app/GGAppState.h"
#include "app/GGLetterbox.h"
#include "core/GGDebugConsole.h"
#include "render/GGOverlayRenderer.h"

#include <SDL.h>
#include <imgui/imgui.h>

// Makes the overlay context at most once; a second call finds it and returns. The display size
// starts as the window's size, or 0 x 0 with no window, and drawOverlay sets it again every frame.
void createOverlay(SDL_Window* window)
{
    if (ImGui::GetCurrentContext())
        return;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The overlay keeps no layout file in the player's working folder.
    io.IniFilename = nullptr;
    int width = 0;
    int height = 0;
    if (window)
        SDL_GetWindowSize(window, &width, &height);
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
}

void destroyOverlay()
{
    // The renderer goes first and is left empty, so the next drawOverlay after a new createOverlay
    // builds a fresh font atlas for the new context.
    g_app.overlayRenderer.reset();
    if (ImGui::GetCurrentContext())
        ImGui::DestroyContext();
}

bool overlayWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

bool overlayWantsKeyboard() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard; }

bool overlayShown()
{
    // Walks every GGDebugWindow value below Count and stops at the first visible one.
    for (int window = 0; window < static_cast<int>(GGDebugWindow::Count); ++window) {
        if (debugWindowVisible(static_cast<GGDebugWindow>(window)))
            return true;
    }
    return false;
}

void drawOverlay()
{
    if (!ImGui::GetCurrentContext() || !overlayShown())
        return;
    ImGuiIO& io = ImGui::GetIO();
    // The font atlas is uploaded on first use. If its texture cannot be made, the renderer is not
    // kept and no frame is begun, so the next call tries again.
    if (!g_app.overlayRenderer) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        auto renderer = std::make_unique<GGOverlayRenderer>();
        GGGraphicsTexture* atlas = renderer->createFontAtlas(pixels, width, height);
        if (!atlas)
            return;
        io.Fonts->SetTexID(atlas);
        g_app.overlayRenderer = std::move(renderer);
    }
    const GGPoint window = windowSize(GGScaled::No);
    io.DisplaySize = ImVec2(window.x, window.y);
    // A fixed step of 1/60 s, whatever the real frame time was.
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::Render();
    // Draw data exists only after Render; without it nothing is drawn.
    if (const ImDrawData* data = ImGui::GetDrawData())
        g_app.overlayRenderer->draw(*data);
}
