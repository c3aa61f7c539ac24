// A console-variable index looked up once by name. Modules keep these as
// static objects, bind them after registering the variable and read it with
// CConsole::GetVariableFloat (index).
#pragma once

#include "core/containers/XxxString.h"

class ConVarRef {
 public:
  ConVarRef() = default;
  // Stores the name and looks the variable up (0 when it does not exist yet).
  int Bind(const char* name);
  int GetIndex() const { return m_nIndex; }
  const char* GetName() const { return m_strName; }

 private:
  int m_nIndex = 0;
  CXxxString m_strName;
};
