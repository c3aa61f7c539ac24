// The shell's commands that open the dialogs of this folder: the minimap
// export of the open scenario and the campaign editor.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr UINT kExportMinimapCommand = 40102;
inline constexpr UINT kCampaignEditorCommand = 40191;

// The export dialog over the active document's current map, with the
// editor's export options (nothing without a document). Its result.
INT_PTR ExportMinimapCommand();
// The campaign editor with the shell's recent campaign files.
void CampaignEditorCommand();
