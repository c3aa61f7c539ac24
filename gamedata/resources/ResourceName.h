// Resource names: the normalised form under which the resource root and the
// ".ork" archives keep their files, and the name classes of the resource
// sources. Letter comparisons here ignore ASCII case unless a name says
// otherwise.
#pragma once

#include "gamedata/tables/NameKey.h"

// True when the name ends with ".gtex", ".tga" or ".bmp".
bool XxxIsTextureName(const char* pszName, int iLength);
bool XxxIsTextureName(const char* pszName);
// True when the name ends with ".gobj".
bool XxxIsObjectName(const char* pszName);
// True when the text begins with the prefix, ASCII case ignored.
bool XxxResourceStartsWith(const char* pszText, const char* pszPrefix);

// The normalised slice of a name: a leading ".\" is dropped and a texture
// extension (".gtex", ".tga", ".bmp") cut off, so that "Gui\Gui.tga",
// ".\gui\gui.bmp" and "GUI\GUI.GTEX" name one stored file. Gives the start
// of the slice and its length in *piLength (0 when nothing is left).
const char* XxxNormaliseResourceName(const char* pszName, int iLength, int* piLength);
// The key of the normalised name.
SNameKey XxxResourceKey(const char* pszName);
