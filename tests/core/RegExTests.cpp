// GGRegEx: what a search hands back (groups that took part, in order, never
// the whole match), the syntax the console and dialog patterns rely on, and
// patterns that do not compile.
#include "LogCapture.h"
#include "core/GGArray.h"
#include "core/GGRef.h"
#include "core/GGRegEx.h"
#include "core/GGString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Groups = std::optional<std::vector<std::string>>;

Groups matchText(GGRegEx* regex, const char* subject)
{
    GGArray* groups = regex->match(stringWithText(subject));
    if (!groups)
        return std::nullopt;
    std::vector<std::string> texts;
    for (GGObject* group : *groups)
        texts.emplace_back(asString(group)->view());
    return texts;
}

struct MatchCase {
    const char* name;
    const char* pattern;
    const char* subject;
    Groups expected;
};

const MatchCase kMatchCases[] = {
    {"GroupsComeInOrder", "([a-z]+)=([0-9]+)", "set key=42;", std::vector<std::string>{"key", "42"}},
    {"AGroupThatDidNotTakePartIsLeftOut", "(a)|(b)", "b", std::vector<std::string>{"b"}},
    {"LaterGroupsMoveForward", "(a)(x)?(b)", "ab", std::vector<std::string>{"a", "b"}},
    {"WithoutGroupsAMatchIsAnEmptyArray", "abc", "xxabcxx", std::vector<std::string>{}},
    {"TheSearchIsNotAnchored", "quit\\s*$", "please quit  ", std::vector<std::string>{}},
    {"ACaretAnchorsAtTheStart", "^quit", "please quit", std::nullopt},
    {"NoMatchIsNull", "z", "abc", std::nullopt},
    {"SpaceClassCoversTabs", "x\\s+(y)", "x \t y", std::vector<std::string>{"y"}},
    {"LazyQuantifierTakesTheShortestText", "<(.+?)>", "<a><b>", std::vector<std::string>{"a"}},
    {"NonCapturingGroupsAreNotReturned", "(?:ab)+(c)", "ababc", std::vector<std::string>{"c"}},
    {"DotStopsAtALineFeed", "a.b", "a\nb", std::nullopt},
    {"DollarMatchesAtALineEnd", "(a)$", "a\nb", std::vector<std::string>{"a"}},
    {"RerunDigitsAreCaptured", "!([0-9]+)\\s*$", "!12 ", std::vector<std::string>{"12"}},
};

TEST(GGRegExMatch, ReturnsTheGroupsThatTookPart)
{
    for (const MatchCase& test : kMatchCases) {
        SCOPED_TRACE(test.name);
        const GGRef<GGRegEx> regex = GGRef<GGRegEx>::adopt(GGRegEx::make(test.pattern));
        ASSERT_EQ(regex->errorText(), nullptr);
        EXPECT_EQ(matchText(regex.get(), test.subject), test.expected);
    }
}

TEST(GGRegExMatch, NullSubjectGivesNull)
{
    const GGRef<GGRegEx> regex = GGRef<GGRegEx>::adopt(GGRegEx::make("a*"));
    EXPECT_EQ(regex->match(nullptr), nullptr);
}

TEST(GGRegEx, BadPatternNeverMatchesAndKeepsTheLibraryMessageSilently)
{
    LogCapture capture;
    const GGRef<GGRegEx> regex = GGRef<GGRegEx>::adopt(GGRegEx::make("(a"));
    ASSERT_NE(regex->errorText(), nullptr);
    EXPECT_EQ(regex->errorText()->view(), "imbalanced ( and )");
    EXPECT_EQ(matchText(regex.get(), "(a"), std::nullopt);
    EXPECT_EQ(matchText(regex.get(), "a"), std::nullopt);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_TRUE(capture.warnings().empty());
}

} // namespace

// The regular-expression library also exports the plain POSIX names. In
// every program linked with the core the C library must come first in the
// search order (the sanitizer's interceptors and GoogleTest's own patterns
// look the names up there), or callers mix two libraries' compiled forms and
// hang. This walks the loaded objects in search order and names the first
// one, apart from the sanitizer runtime, that defines each function.
std::string firstDefinerOf(const char* symbol)
{
    struct Search {
        const char* symbol;
        std::string found;
    } search{symbol, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (!search->found.empty() || name.empty() || name.find("libasan") != std::string::npos)
                return 0;
            void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
            if (!handle)
                return 0;
            Dl_info where{};
            void* address = dlsym(handle, search->symbol);
            if (address && dladdr(address, &where) && where.dli_fname && name == where.dli_fname)
                search->found = name;
            dlclose(handle);
            return 0;
        },
        &search);
    return search.found;
}

TEST(PosixRegexNames, StillResolveToTheCLibrary)
{
    for (const char* name : {"regcomp", "regexec", "regfree", "regerror"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(firstDefinerOf(name), testing::HasSubstr("libc.so"));
    }
}
