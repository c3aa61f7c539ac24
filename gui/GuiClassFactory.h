// The class factory: the GUI classes by name, as layout files give them,
// and the making of an object of a named class.
//
// Every class has a full name ("CGuiButton") and a short name ("Button");
// both are accepted, case included. A class is made only once a maker is
// set for it: windows and custom windows have theirs from the start, the
// controls get theirs with their classes; until then their names are known
// and answer none. Objects, desktops and the unknown class are never made.
#pragma once

#include "gui/GuiObject.h"

// Makes an object of one class with its name and rectangle (every other
// argument of its constructor at its default). The caller owns the object.
using PFNGUICREATEOBJECT = CGuiObject* (*)(const char* name, const SRect& rect);

struct SGuiClassName {
  INT nClassType;
  const char* pszFullName;
  const char* pszShortName;
};
// Rows 0 ("<unknown>") to 19 ("CGuiSlider"), in identifier order.
inline constexpr INT GUI_FACTORY_CLASS_COUNT = 20;
extern const SGuiClassName g_GuiClassNames[GUI_FACTORY_CLASS_COUNT];

// The identifier of the first row whose full or short name equals the
// name exactly; -1 for none (and for null).
INT GuiFindClassType(const char* className);
// The short name of a class identifier; null outside 0 to 19.
const char* GuiGetShortClassName(INT classType);

// Sets the maker of a class and returns the one it had. The unknown class,
// objects and desktops are never made: setting theirs (or one outside 0 to
// 19) changes nothing and returns null. Null removes the maker.
PFNGUICREATEOBJECT GuiSetClassMaker(INT classType, PFNGUICREATEOBJECT maker);
PFNGUICREATEOBJECT GuiGetClassMaker(INT classType);

// A new object of the named class (full or short name) with that name and
// rectangle; null when no class has the name or the class has no maker.
CGuiObject* GuiCreateObject(const char* className, const char* objectName, const SRect& rect);
