// The overlay context (Dear ImGui) and its capture flags.
#include "app/GGSDLAppOverlay.h"

#include <SDL.h>
#include <imgui/imgui.h>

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
    if (ImGui::GetCurrentContext())
        ImGui::DestroyContext();
}

bool overlayWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

bool overlayWantsKeyboard() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard; }
