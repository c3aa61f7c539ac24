// The trigger editor's remembered numbers (its dialog's place and size, the
// splitter's share) and the last scenario file it worked on, in the current
// user's registry. Values are read as sized, typed values: anything of
// another type or size counts as missing, and the placement below falls
// back to its defaults for values out of range.
#pragma once

#include <string>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Types.h"

inline constexpr char kTriggerEditorDlgPosX[] = "DlgPosX";
inline constexpr char kTriggerEditorDlgPosY[] = "DlgPosY";
inline constexpr char kTriggerEditorDlgSizeX[] = "DlgSizeX";
inline constexpr char kTriggerEditorDlgSizeY[] = "DlgSizeY";
inline constexpr char kTriggerEditorDlgSizeType[] = "DlgSizeType";
inline constexpr char kTriggerEditorSplitterPos[] = "SplitterPos";
inline constexpr char kTriggerEditorFilesKey[] = "Software\\Duskmere\\Trigger Editor\\Settings\\Files";
inline constexpr char kTriggerEditorCurrentFileValue[] = "Current Scenario File";
// What "DlgPosY" holds less than the y of the move it was written for.
inline constexpr int kTriggerEditorPosYOffset = 20;
// The longest scenario path kept, in bytes.
inline constexpr int kTriggerEditorPathLimit = 255;

class TriggerEditorSettings {
 public:
  // The key the values live under (below the current user's root):
  // "<editor key>\Trigger Editor\Settings\", or the start-up key before the
  // first call.
  static void SetSettingsKey(const char* editorKey);
  // The whole key path as given (null or empty: the key stays as it is).
  static void SetSettingsKeyPath(const char* keyPath);
  static const std::string& GetSettingsKey();
  // Back to the start-up key.
  static void ResetSettingsKey();

  // 0 with the value set; 1 (value untouched) when the key cannot be opened
  // or the value is no 4-byte REG_DWORD.
  static int ReadDword(const char* name, DWORD* value);
  // 0 when written; 1 when the key cannot be created.
  static int WriteDword(const char* name, DWORD value);
  // "Current Scenario File" under keyPath, at most 255 bytes, up to its
  // first zero byte (stored with or without one); empty when missing or of
  // another type.
  static std::string ReadCurrentScenarioFile(const char* keyPath = kTriggerEditorFilesKey);
  // Written as REG_SZ of the text's length, no terminating zero counted
  // (paths over 255 bytes are cut there). 0 or 1 as WriteDword.
  static int WriteCurrentScenarioFile(const char* path);
};

// The dialog's place and size (screen coordinates of its client area as
// the moves report them) and the splitter's share in percent.
struct STriggerEditorPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int sizeType = 0;
  int splitterPercent = 50;
};

// The stored placement over the defaults (the template's place and size,
// the splitter in the middle): a missing value, a size of 0 or less or
// over 32767, a share below 0 or over 100 keeps its default; the result is
// then held inside the work area (at most its size, its top left corner
// inside, its far edges not beyond).
STriggerEditorPlacement ReadTriggerEditorPlacement(const STriggerEditorPlacement& defaults, const RECT& workArea);
// What the dialog's WM_MOVE and WM_SIZE store, and the splitter's share.
void StoreTriggerEditorMove(int x, int y);
void StoreTriggerEditorSize(UINT sizeType, int width, int height);
void StoreTriggerEditorSplitter(int percent);
