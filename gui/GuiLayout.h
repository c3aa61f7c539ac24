// Layout files: the XML documents under "Gui" that describe a screen's tree
// of GUI objects, their classes, rectangles and property values.
//
// The format (the reader does not look at element names other than
// "Children" and "Property"; the writer names every object element
// "CGuiObject"):
//
//   <CGuiObject Class="CGuiWindow" Name="MainMenu" ObjectRect="0 0 1279 1023">
//     <Property Name="TextureFrame">Gui\Frame\DlgFrame1_000.tga</Property>
//     <Children>
//       <CGuiObject Class="Button" Name="QuitBtn" ObjectRect="100 900 +200 +40">
//         <Property Name="Text">Quit</Property>
//       </CGuiObject>
//     </Children>
//   </CGuiObject>
//
// The element loaded onto an existing object names that object's class
// exactly: the top element its full name, an element under "Children" its
// full or its short name. Children that the object does not have yet are
// made by the class factory (gui/GuiClassFactory.h); one of a class the
// factory does not make is skipped. "Text", "Tooltip" and "Items" values
// are translated under the key "<full object name>.<property name>" and
// the two characters backslash and n become a line feed.
//
// The loading and saving functions are members of CGuiObject
// (LoadLayout, LoadXmlText, LoadXml, SaveLayout, SaveXml).
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

// Why the last top-level load or save failed: the result code and its
// text; code 0 after one that succeeded.
struct SGuiLayoutError {
  DWORD dwCode = 0;
  CXxxString text;
};
const SGuiLayoutError& GuiGetLayoutError();

// A layout load is running (nested LoadXmlText calls load from its current
// element).
bool GuiIsLayoutLoading();

// Whether a text can be written into a layout file and read back as it
// is: UTF-8 of characters XML can hold (tab, line feed, carriage return and
// no other control characters).
bool GuiIsLayoutText(const char* text, int length);
