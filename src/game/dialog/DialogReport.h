// What `ggasset dialog` prints about a dialog script: every command as the
// engine parses it, then the jumps to nodes the file lacks and the nodes no
// jump reaches, so writers find broken links before they ship.
#pragma once

#include <cstdio>
#include <string>

class Zudo;

// One line per command, "LINE TYPE NAME ARGUMENT", texts quoted with C
// escapes or "-" for none, followed by " if" and each quoted condition when
// it has any; then "missing LINE NAME" for every jump, choice or override
// whose node is not in the file, and "unreached NAME" for every node that
// nothing jumps to, apart from "start" and "init".
std::string describeDialog(const Zudo& dialog);

// Reads the file at PATH, preprocesses and parses it as the engine does (the
// file's own name names it in messages and once keys), and writes the
// description to OUT. 0, or 1 after the engine's message when it could not
// be read or parsed.
int printDialogReport(const char* path, std::FILE* out);
