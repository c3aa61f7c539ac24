// The weather import's dialog (358): the scenario file to read (typed or
// chosen with "..."), the categories, the source map of that file ("From")
// and the target map of the open scenario ("To"). A changed path (compared
// without regard to case) reads the file's maps again; "Import" copies the
// checked categories at once and may be pressed as often as wanted.
#pragma once

#include "platform/win32/Win32Types.h"

class CEditorView;
struct SWeatherImportSettings;

inline constexpr WORD kImportWeatherDialog = 358;
// Its controls (the category boxes are kWeatherCategoryBoxes).
inline constexpr int kImportWeatherPath = 1783;
inline constexpr int kImportWeatherBrowse = 1735;
inline constexpr int kImportWeatherFrom = 1781;
inline constexpr int kImportWeatherTo = 1782;
inline constexpr int kImportWeatherImport = 1784;

// Runs the dialog modally over the main window on the settings: true for
// "OK" (the settings hold the dialog's state), false for "Cancel" or a
// dialog that could not run.
bool RunWeatherImportDialog(CEditorView* view, SWeatherImportSettings& settings);
