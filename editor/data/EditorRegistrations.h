// The editor's start-time values: the texts and brushes its dialogs and
// property grids take for granted. The memory categories and class
// registrations are the shared code's, in the editor's build
// (core/memory/MemoryTag.h, core/objects/VirtualClassType.h).
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"

// What the weather presets dialog puts in front of a built-in preset's name.
inline constexpr char kBuiltInPresetText[] = "[built in] ";
inline constexpr int kBuiltInPresetTextLength = static_cast<int>(sizeof(kBuiltInPresetText)) - 1;
// The trigger editor's settings key below the current user's root, and the
// whole path the registry store takes.
inline constexpr char kTriggerEditorSettingsKey[] = "Software\\Duskmere\\Trigger Editor\\Settings\\";
inline constexpr char kTriggerEditorSettingsPath[] = "HKEY_CURRENT_USER\\Software\\Duskmere\\Trigger Editor\\Settings\\";
// The two colours of the property grids' in-place edit.
inline constexpr COLORREF kInPlaceEditTextColour = RGB(0, 0, 0);
inline constexpr COLORREF kInPlaceEditErrorColour = RGB(192, 0, 0);

// The in-place edit's solid brushes (black and red 192), made on first use
// and kept until ReleaseInPlaceEditBrushes.
HBRUSH GetInPlaceEditBrush();
HBRUSH GetInPlaceEditErrorBrush();
void ReleaseInPlaceEditBrushes();

// The editor's set-up of the shared game-data code before anything is
// loaded: the visual sets draw their variants with the program's one
// generator (XxxRand).
void InitEditorGameDataServices();
