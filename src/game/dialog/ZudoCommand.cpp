/*
 * Builds parsed dialog commands. make returns a new command whose constructor retains the name and
 * the argument. When no conditions are given, it creates an empty array, so every command holds a
 * condition array.
 */
#include "game/dialog/ZudoCommand.h"

ZudoCommand* ZudoCommand::make(int32_t type, int32_t line, GGString* name, GGString* argument,
                               GGArray* conditions)
{
    return new ZudoCommand(type, line, name, argument, conditions);
}

ZudoCommand::ZudoCommand(int32_t type, int32_t line, GGString* name, GGString* argument, GGArray* conditions)
    : m_type(type), m_line(line), m_name(GGRef<GGString>::retain(name)),
      m_argument(GGRef<GGString>::retain(argument)),
      m_conditions(conditions ? GGRef<GGArray>::retain(conditions) : GGRef<GGArray>::adopt(GGArray::make()))
{
}
