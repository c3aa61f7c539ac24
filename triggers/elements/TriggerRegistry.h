// The keyword table of the trigger elements and the factory. An element
// type id names a class: 1 the assignment line (made by the parser and the
// state reader themselves), 2 to 232 the keyword elements; 0, 181, 182 and
// 198 name none.
#pragma once

#include "platform/win32/Win32Types.h"

class ActionLine;
class TriggerElement;
class ValueLine;

enum ETriggerElementKind : BYTE { kTriggerActionKind = 1, kTriggerValueKind = 2 };

struct STriggerElementInfo {
  LONG iTypeId;
  // Upper case; null for the number element, whose keyword is the number.
  const char* pszKeyword;
  // A second keyword of the same element, or null.
  const char* pszOtherKeyword;
  const char* pszName;
  BYTE byKind;
};

inline constexpr LONG kFirstTriggerElementId = 2;
inline constexpr LONG kLastTriggerElementId = 232;
inline constexpr int kTriggerElementClassCount = 228;

// The table's entry of an id; null for an id without a class (1 included).
const STriggerElementInfo* GetTriggerElementInfo(LONG id);
// The type id of a keyword without its parameters: 2 when it begins with a
// digit or "-", else the id of the keyword equal to it without regard to
// case; 0 when none is.
LONG TriggerKeywordToType(const char* keyword);

// A new element of the class the id names, or null (no class, or a class
// that this build does not make yet).
TriggerElement* CreateTriggerElement(LONG id);
TriggerElement* CreateTriggerElementFromKeyword(const char* keyword);
// CreateTriggerElement when it gives an element of that kind, else null
// (an element of the other kind is deleted again).
ActionLine* CreateTriggerAction(LONG id);
ValueLine* CreateTriggerValue(LONG id);

// The maker of one class. Each class's family registers its makers in the
// factory's table; SetTriggerElementCreator replaces one (null removes it)
// and answers the one it replaced. Ids outside 2 to 232 are refused (null
// answered, nothing changed).
using PFN_TRIGGERELEMENTCREATE = TriggerElement* (*)();
PFN_TRIGGERELEMENTCREATE SetTriggerElementCreator(LONG id, PFN_TRIGGERELEMENTCREATE creator);
