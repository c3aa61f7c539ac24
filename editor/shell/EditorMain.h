// The editor program's start: its memory controls, the core, and the game
// data read with the editor's build of the readers.
#pragma once

#include "platform/win32/Win32Types.h"

// The editor's heaps: a first heap of 128,000,000 bytes growing by
// 32,000,000 (the game keeps 0x3000000 and 0x800000).
inline constexpr DWORD kEditorFirstHeapSize = 128000000u;
inline constexpr DWORD kEditorHeapGrowthSize = 32000000u;
// The editor's name and version as its files and --version give them.
inline constexpr char kEditorTitle[] = "Morventa Scenario Editor";
inline constexpr char kEditorShortName[] = "VornaScnEditor";
inline constexpr char kEditorVersionText[] = "1.0b.743";

// The line --version prints (with the project's release).
const char* EditorVersionLine();

// The program: "--version" prints the version line and answers 0;
// "--register-file-type" writes the user's file type of ".scn" (0, or 1
// when it could not be written); otherwise the editor runs on the data
// folder ("-data <folder>", else the folder "data" beside the program),
// shown on the display when there is one.
int EditorMain(int argc, char** argv);
