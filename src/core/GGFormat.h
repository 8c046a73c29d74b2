// The engine's format language: printf conventions from stb_sprintf plus
// "%@", which prints an engine object's text (a string's bytes, "null" for a
// null pointer) and honours width and precision like "%s".
#pragma once

#include <cstdarg>
#include <string>

void formatAppendV(std::string& out, const char* format, va_list args);
void formatAppend(std::string& out, const char* format, ...);
std::string formatText(const char* format, ...);
std::string formatTextV(const char* format, va_list args);
