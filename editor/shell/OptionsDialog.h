// The options dialog (222): the editor's own settings on three tabbed pages
// - General (undo limits, recent files, backups, the start-up action),
// Display (render detail and the colours of the terrain editing marks) and
// Keyboard (the key of every editor command, captured in the "Key" field).
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr WORD kOptionsDialog = 222;
inline constexpr WORD kOptionsTabImages = 110;
inline constexpr int kOptionsTabs = 1058;
inline constexpr int kOptionsApply = 3;
inline constexpr WORD kOptionsPages[3] = {1060, 1063, 1272};

// General.
inline constexpr int kOptionsUndoLevels = 1061;
inline constexpr int kOptionsUndoLevelsSpin = 1062;
inline constexpr int kOptionsSizeLimit = 1123;
inline constexpr int kOptionsSizeField = 1067;
inline constexpr int kOptionsSizeSpin = 1068;
inline constexpr int kOptionsSizeLabel = 1825;
inline constexpr int kOptionsRecentSpin = 1125;
inline constexpr int kOptionsBackupSpin = 1121;
inline constexpr int kOptionsStartup = 2000;
// Display.
inline constexpr int kOptionsShadowDetail = 1389;
inline constexpr int kOptionsTextureDetail = 1390;
// Keyboard.
inline constexpr int kOptionsCategories = 1304;
inline constexpr int kOptionsCommands = 1303;
inline constexpr int kOptionsSetDefaults = 1313;
inline constexpr int kOptionsDefaultKey = 1310;
inline constexpr int kOptionsKey = 1309;
inline constexpr int kOptionsAssign = 1311;
inline constexpr int kOptionsMessage = 1312;

inline constexpr char kOptionsReservedText[] = "This key is reserved.";
inline constexpr char kOptionsAssignedText[] = "This is key currently assigned to %s";

// Runs the dialog modally (1 OK, 0 Cancel, -1 a page that could not be made
// or bound), then re-creates the main window's tool tips so that they show
// the current keys.
INT_PTR ShowOptionsDialog(HWND parent);

// For the tests: the page dialog of the running options dialog (0 to 2).
HWND OptionsPage(int page);
