// The start-up steps of the program that are more than a call: the system
// check, the application report, the console's start and its scripts, the
// player profile and the display mode.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD kSystemTooOldCode = 0x80048009u;
inline constexpr DWORD kSafeModeCode = 0x8004800Au;
inline constexpr DWORD kNoMouseCode = 0x8004800Bu;
inline constexpr DWORD kNoDisplayModeCode = 0x80049005u;

// Throws CXxxException: 0x80048009 on Win32s, Windows 95 and NT before 5.0;
// 0x8004800A in safe mode; 0x8004800B without a mouse. Linux (no Windows
// version code) has its pointing device asked by the window system, not
// here.
void CheckSystemRequirements();
// The application's nine lines in the log.
void PrintAppInfo();
// The program file's modification (link) time as the core formats dates.
void ProgramBuildTime(char* buffer, int size);

// "Init Console": the console with the save folder for its scripts,
// g_Scenario and the locked, active bind group "common". A console that
// cannot be made ends the program (stage 0).
void InitConsole();
// "Create app convars&cmds": app_Version, app_LowVersion, app_CreateTime,
// app_FloatPrecision and app_SaveConfig.
void CreateAppConsoleEntries();
// "LoadStartupScript": g_LastUserProfile, then "Exec Config" and "Exec
// Startup" as typed input.
void LoadStartupScript();
// "LoadPlayerProfile": the profile of "lp" or g_LastUserProfile, else the
// first profile of the save folder (CPlayerProfile::SelectAtStartup), with
// the console's recording of defaults off meanwhile; a join address without
// a port gets the game port.
void LoadPlayerProfile();

// A start that found another copy holding the single-instance lock. A data
// folder given on the command line is checked as the running copy's start
// checked its own, so that a wrong one is still reported (ShutdownApp with
// stage 2 and the code, naming the file and the folder). Otherwise the
// running copy is asked to bring its window to the front, a line on
// standard error (and the log) says that a copy is running, and the result
// is 0: the start ends.
int AnswerSecondStart();

// The display mode: the desktop's width and the attempt to set a width
// (0 or a success code when it was set). Tests replace them; null restores
// the GUI's own.
using PFNDESKTOPWIDTH = int (*)();
using PFNAPPLYDISPLAYMODE = DWORD (*)(int width);
void SetDisplayModeFunctions(PFNDESKTOPWIDTH desktopWidth, PFNAPPLYDISPLAYMODE apply);
// "Init display mode": on the first run ui_Resolution from the desktop's
// width (1280, 1024, else 800); then loads the language's fonts and tries
// the width, stepping 1280 to 1024 to 800; a failure at 800 (or at any other width) ends the program
// (stage 10, 0x80049005).
void InitDisplayMode();
// The display-mode change the main menu asked for: the GUI's resolution
// folder from ui_Resolution and the options dialog made again around the
// change, then the fonts loaded again. With withFallBack (the first main
// menu) a mode that cannot be set loads no fonts and puts the folder back
// at the width the desktop had.
void ApplyDisplayModeChange(bool withFallBack);
