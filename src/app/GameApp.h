// The game's application: the install identity, the content (archives or a
// folder of loose files), the settings, the command line and the first scene
// on top of the SDL application. The first scene comes from a factory the
// executable installs, so the shell never names the game's scenes.
#pragma once

#include "app/GGSDLApp.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>

class GGBaseScene;
class GGDictionary;

// Makes the first scene (a fresh +1 scene) once the window, the content and
// sound are up, so it may read preferences and load content.
using GGSceneFactory = GGBaseScene* (*)();

// What the game's own arguments ask for; other arguments are ignored.
struct GGLaunchArguments {
    // "-w" or "--windowed".
    bool windowed = false;
    // "--rmprefs": save the user preferences and stop.
    bool removePrefs = false;
};
// Reads the "args" array of a start-up arguments dictionary (which may be
// null).
GGLaunchArguments parseLaunchArguments(const GGDictionary* arguments);

// createWindow's flags: resizable from "windowResizeable", fullscreen from
// "windowFullscreen" unless a window was asked for.
uint32_t startWindowFlags(bool windowed);

class GameApp : public GGSDLApp {
  public:
    // SDL and controllers, the install identity, then the base.
    bool initialize() override;
    // Preferences, settings and command line, the window, the console, the
    // content, sound and the first scene. "--rmprefs" ends the process here.
    bool startGame(GGDictionary* arguments) override;

    // The game's run state answers these: a warning plays the warning
    // sound, an error halts the game, focus goes to the scene.
    int warningRaised(const char* text) override;
    int errorRaised(const char* text) override;
    void haltAt(const char* file, int line) override;
    void focusChanged(bool focused) override;

    // Loose-file content from this folder, whatever the build's debug level
    // and "packFiles" say.
    void setGameDirectory(const char* path);
    // Without a factory startGame leaves the application with no scene.
    void setSceneFactory(GGSceneFactory factory) { m_sceneFactory = factory; }

    // The install identifier read or made by initialize.
    GGString* installIdentifier() const { return m_installIdentifier.get(); }
    // The loose-content folder chosen at start (null with archives).
    GGString* contentFolder() const { return m_gameDevPath.get(); }

  protected:
    void restartGame() override;

  private:
    void readInstallIdentity();
    void openContent();
    void startConsole();

    GGRef<GGString> m_gameDirectory;
    GGRef<GGString> m_gameDevPath;
    GGRef<GGString> m_installIdentifier;
    GGSceneFactory m_sceneFactory = nullptr;
};
