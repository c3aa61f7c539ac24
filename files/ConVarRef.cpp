#include "files/ConVarRef.h"

#include "files/Console.h"

int ConVarRef::Bind(const char* name) {
  m_strName = name != nullptr ? name : "";
  m_nIndex = g_pConsole != nullptr && name != nullptr ? g_pConsole->FindVariable(name) : 0;
  return m_nIndex;
}
