// The debug console on screen: the font hooks the console loads its
// TrueType font through (its sprites are text sprites), and the drawing of
// its visible lines in their level colours with the command line below
// them, over a dark panel at the top of the game screen.
#pragma once

class GGDebugConsole;

// Installs the console's font hooks; the application calls it before it
// gives the console its font.
void installConsoleFontHooks();

// Draws the console over a game screen of the size given (y up): the lines
// from the scroll position, each in the colour of its level, then the
// command line. Nothing while the console has no font.
void drawConsole(const GGDebugConsole& console, float screenWidth, float screenHeight);
