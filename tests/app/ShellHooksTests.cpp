// The shell hooks the application installs with itself: each reaches the
// installed application's own operation, and dropping the application
// removes them.
#include "AppTestApp.h"

#include "core/GGShellHooks.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

namespace {

// Overrides the three operations the shell hooks reach, so that each call is either recorded in
// the format the expected list below uses or answered with a fixed value.
class ShellApp final : public RecordingApp {
  public:
    bool setFullscreen(bool on) override
    {
        record("setFullscreen %d", on);
        return true;
    }
    void haltAt(const char* file, int line) override { record("haltAt %s %d", file ? file : "-", line); }
    GGString* clipboardText() override { return stringWithText("copied"); }
};

using ShellHooks = AppTest;

TEST_F(ShellHooks, ReachTheInstalledApplicationUntilItIsDropped)
{
    ShellApp app;
    setApplication(&app);
    const GGShellHooks& hooks = shellHooks();
    ASSERT_NE(hooks.setFullscreen, nullptr);
    ASSERT_NE(hooks.haltAt, nullptr);
    ASSERT_NE(hooks.clipboardText, nullptr);
    hooks.setFullscreen(false);
    hooks.haltAt("Boot.mossy", 12);
    hooks.haltAt(nullptr, 0);
    // The clipboard hook records nothing, so the call list checked next holds only the fullscreen
    // and halt calls.
    EXPECT_EQ(hooks.clipboardText()->view(), "copied");
    EXPECT_EQ(app.calls, (std::vector<std::string>{"setFullscreen 0", "haltAt Boot.mossy 12", "haltAt - 0"}));

    // Dropping the application must null every hook, not merely stop them forwarding.
    setApplication(nullptr);
    EXPECT_EQ(shellHooks().setFullscreen, nullptr);
    EXPECT_EQ(shellHooks().haltAt, nullptr);
    EXPECT_EQ(shellHooks().clipboardText, nullptr);
}

} // namespace
