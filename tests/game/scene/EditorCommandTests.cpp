// The "debugEditor" command without a shell: how the setting splits into
// arguments, where the file and line go, which settings are refused, and a
// real start whose file name holds spaces and shell characters.
#include "game/EditorCommand.h"

#include "LogCapture.h"
#include "core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// The setting splits on runs of spaces and tabs, and double quotes group words and are dropped; %s
// and %d are filled inside the argument that holds them, and the filled-in text is never split
// again. So "code --goto %s:%d" with "a;rm -rf b.mossy" gives three arguments, the last "a;rm -rf
// b.mossy:12".
TEST(EditorArguments, SplitsTheSettingAndPutsTheFileAndLineInPlace)
{
    struct Case {
        const char* command;
        const char* file;
        Arguments arguments;
    };
    // Unusual cases: "\"\"" gives an empty argument, and an unclosed quote runs to the end, so "a
    // 12" stays one argument. "%%" gives "%", and the flags and width in "%-4s" and "%04i" pad as
    // printf does ("a   |", "0012").
    const Case cases[] = {
        {"edit %s +%d", "Boot.mossy", {"edit", "Boot.mossy", "+12"}},
        {"edit %s +%d", "My Game/Boot file.mossy", {"edit", "My Game/Boot file.mossy", "+12"}},
        {"code --goto %s:%d", "a;rm -rf b.mossy", {"code", "--goto", "a;rm -rf b.mossy:12"}},
        {"edit %s %d",
         "$(touch x) `y` 'z' \"q\" | & > .mossy",
         {"edit", "$(touch x) `y` 'z' \"q\" | & > .mossy", "12"}},
        {"\"/opt/My Editor/ed\" \"%s\" -l %d", "a.mossy", {"/opt/My Editor/ed", "a.mossy", "-l", "12"}},
        {"ed --file=\"%s\" \"\" %d", "a b", {"ed", "--file=a b", "", "12"}},
        {"  ed\t%s   %d  ", "a", {"ed", "a", "12"}},
        {"ed \"%s %d", "a", {"ed", "a 12"}},
        {"ed 100%% %-4s| %04i", "a", {"ed", "100%", "a   |", "0012"}},
    };
    for (const Case& c : cases) {
        const std::optional<Arguments> arguments = editorArguments(c.command, c.file, 12);
        ASSERT_TRUE(arguments) << c.command;
        EXPECT_EQ(*arguments, c.arguments) << c.command << " with " << c.file;
    }
}

TEST(EditorArguments, RefusesAnythingButOneFileThenOneLine)
{
    // Each setting is refused because it lacks a conversion, repeats one, swaps their order, or
    // uses one outside %s then %d (%x, a * width, a space flag, %@, a lone trailing %); for each,
    // editorArguments returns nullopt.
    for (const char* command :
         {"edit", "edit %s", "edit +%d", "edit +%d %s", "edit %s %s %d", "edit %s %d %d", "edit %s %x %d",
          "edit %*s %d", "edit %s %d %", "edit %s% d", "edit %@ %d"})
        EXPECT_FALSE(editorArguments(command, "a.mossy", 3)) << command;
}

// The argument is run for real: touch is given one argument holding spaces, ';', "$( )" and
// quotes. Only one file may then exist, named with ".7" added, so the string never went through a
// shell that could have made c or d.
TEST(EditorStart, TheFileNameReachesTheProgramAsOneArgument)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string file = folder.file("a b;touch c$(touch d)'e'");
    const std::optional<Arguments> arguments = editorArguments("touch \"%s.%d\"", file, 7);
    ASSERT_TRUE(arguments);
    EXPECT_TRUE(runEditor(*arguments));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a b;touch c$(touch d)'e'.7"})
        << "nothing but the one file, made by name";
}

// Both a program that exits with failure and one that cannot be found make runEditor return false
// and log exactly one warning, with the arguments joined by spaces.
TEST(EditorStart, AProgramThatFailsOrIsMissingIsReported)
{
    struct Case {
        Arguments arguments;
        const char* warning;
    };
    const Case cases[] = {
        {{"false", "a.mossy", "1"}, "The editor command failed: false a.mossy 1"},
        {{"velmora-no-such-editor", "a.mossy"}, "The editor command failed: velmora-no-such-editor a.mossy"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so each case expects only its own warning.
        LogCapture log;
        EXPECT_FALSE(runEditor(c.arguments)) << c.warning;
        EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning});
    }
}

} // namespace
