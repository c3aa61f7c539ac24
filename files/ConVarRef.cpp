/*
 * Looks up a console variable's index by name; a null name or no console gives 0.
 */
#include "files/ConVarRef.h"

#include "files/IConsole.h"

int ConVarRef::Bind(const char* name) {
  IConsole* console = GetGameConsole();
  m_strName = name != nullptr ? name : "";
  m_nIndex = console != nullptr && name != nullptr ? console->FindVariable(name) : 0;
  return m_nIndex;
}
