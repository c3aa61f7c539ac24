// Our text layouts of dialogs, menus and accelerator tables, compiled into
// the binary resource forms the window records read (Win32Dialogs.h,
// Win32Menus.h, Win32Accelerators.h; docs/formats.md). The build helper
// tools/EmbedWindowLayouts.cpp turns a layout file into a source that
// registers the resources; the tests compile layouts the same way.
//
// A layout file holds blocks; "#" starts a comment, texts are in double
// quotes (\", \\ and \t, a tab, inside), numbers are decimal or 0x hexadecimal:
//
//   dialog <id> <x> <y> <cx> <cy> "<title>" [style=N] [exstyle=N] [font=<points>,"<face>"] [class=<name>]
//     <class> <id> <x> <y> <cx> <cy> "<text>" [style=N] [exstyle=N]
//   end
//   menu <id>
//     popup "<text>" [grayed] [disabled] [checked]
//       item <command> "<text>" [grayed] [disabled] [checked] [ownerdraw]
//       separator
//     end
//   end
//   accelerators <id>
//     key <virtual key> <command> [shift] [control] [alt]
//     char "<c>" <command> [alt]
//   end
//
// A dialog's position and sizes are dialog units (class= names the window
// class of the dialog itself, instead of "#32770"); its style defaults to
// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, a control's to
// WS_CHILD | WS_VISIBLE (the given style is added to WS_CHILD | WS_VISIBLE).
// Classes "Button", "Edit", "Static", "ListBox", "ScrollBar" and "ComboBox"
// are written as their numbers, any other as its name. Texts are
// Windows-1252 bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SXxxCompiledResource {
  WORD type = 0;  // RT_DIALOG_ID, RT_MENU_ID or RT_ACCELERATOR_ID
  WORD id = 0;
  std::vector<BYTE> bytes;
};

// False with "line <n>: <what>" in *error for a layout that cannot be read
// (an unknown word, a missing field, a number out of range, a block left
// open, an identifier used twice for one kind).
bool XxxCompileWindowLayouts(const std::string& text, std::vector<SXxxCompiledResource>* resources, std::string* error);
