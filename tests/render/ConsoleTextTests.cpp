// The debug console drawn with its TrueType font on the recording backend:
// a panel, then the visible lines in their level colours, newest lowest.
#include "FontTestFiles.h"

#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "render/GGConsoleText.h"
#include "render/GGPipeline.h"

#include <gtest/gtest.h>

namespace {

// Fixture on the font test world that undoes the console settings each test changes.
class ConsoleText : public FontWorld {
  protected:
    void TearDown() override
    {
        // Clears the font hooks and restores a 720 screen height before the base teardown, so
        // later tests do not inherit them.
        setConsoleFontHooks({});
        setConsoleScreenHeight(720);
        FontWorld::TearDown();
    }
};

TEST_F(ConsoleText, DrawsVisibleLinesInTheirLevelColours)
{
    const std::string file = systemTrueTypeFile();
    // Skips rather than fails when the machine has no TrueType file to load.
    if (file.empty())
        GTEST_SKIP() << "no TrueType file on this machine";
    installConsoleFontHooks();
    setConsoleScreenHeight(120);
    GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    console->initialise();
    ASSERT_EQ(console->setFont(file.c_str(), 20), 0);
    // A 120-high screen with a size-20 font leaves room for four lines.
    EXPECT_EQ(console->maxLines(), 4);
    console->print(kConsolePlain, "first");
    console->print(kConsoleError, "broken");
    console->print(kConsoleWarning, "careful");

    drawConsole(*console, 200, 120);
    // One solid panel draw, then one text draw per printed line.
    ASSERT_EQ(draws().size(), 4u);
    EXPECT_EQ(draws()[0].pipelineKind, kPipelineSolidRect);
    // Plain lines are expected in white; only the green and blue components are compared.
    const GGColor expected[] = {{1, 1, 1, 1}, console->errorColour(), console->warningColour()};
    // Starts above any line so the first comparison always passes.
    float previousY = 1e9f;
    for (size_t i = 0; i < 3; ++i) {
        const GGRecordedDraw& draw = draws()[i + 1];
        EXPECT_EQ(draw.pipelineKind, kPipelineText) << i;
        const GGRecordedVertex& vertex = backend().vertices(draw)[0];
        EXPECT_EQ(vertex.vertexColor[1], expected[i].g) << i;
        EXPECT_EQ(vertex.vertexColor[2], expected[i].b) << i;
        // Element 13 of the model-view-projection matrix is read as the line's vertical position,
        // so each later line must sit lower.
        const float y = draw.parameter(GGParameterSlot::ModelViewProj)[13];
        EXPECT_LT(y, previousY) << "line " << i << " is not below the one before";
        previousY = y;
    }

    // With more lines than fit, the newest four show.
    for (int i = 0; i < 6; ++i)
        console->print(kConsolePlain, "more %d", i);
    // Clearing keeps the first frame's draws out of the next count.
    backend().clearRecording();
    drawConsole(*console, 200, 120);
    // Nine lines are printed, but only the panel and four lines are drawn.
    EXPECT_EQ(draws().size(), 1u + 4u);
}

} // namespace
