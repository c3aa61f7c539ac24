// The about box (134): the program's description, version and copyright
// from its compiled-in version block, and the legal notice in a small font.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr WORD kAboutBoxDialog = 134;
inline constexpr int kAboutDescription = 111;
inline constexpr int kAboutVersion = 112;
inline constexpr int kAboutCopyright = 113;
inline constexpr int kAboutNotice = 114;
inline constexpr char kAboutVersionPath[] = "\\StringFileInfo\\040904b0\\";
// The notice's font: "Arial" of 7 points.
inline constexpr int kAboutNoticePoints = 7;

// The editor's version block (its description, version and copyright),
// registered once at start-up.
void EditorRegisterVersionStrings();
// Runs the box modally; OK and Escape close it.
void ShowAboutBox(HWND parent);
// The notice font's character height for the vertical pixels per inch.
int AboutNoticeFontHeight(int pixelsPerInch);
