// Opening the developer's editor at a script error: the "debugEditor"
// setting split into an argument vector, the error's file and line put into
// the arguments that ask for them, and the program started without a shell,
// so a file name reaches the editor as one argument whatever it holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The arguments of COMMAND with FILE and LINE in place. Whitespace separates
// arguments; double quotes keep whitespace inside one and are dropped (a
// quote left open runs to the end). The command must hold one "%s" and
// after it one "%d" (or "%i"), each inside one argument, with printf flags,
// width and precision allowed, and "%%" for a percent sign; anything else is
// refused (none), as running it would read values that are not there.
std::optional<std::vector<std::string>> editorArguments(std::string_view command, const std::string& file,
                                                        int line);

// Starts ARGUMENTS[0], searched on the PATH, with the arguments and waits
// until it ends; false after a warning when it could not start or ended
// with another status than 0.
bool runEditor(const std::vector<std::string>& arguments);
