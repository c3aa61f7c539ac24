// The trigger editor's tests' message boxes: each box's text and type kept
// in order while the recorder is installed, every box answered OK.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"

namespace triggerboxes {

struct SShownBox {
  std::string text;
  UINT type = 0;
};

inline int RecordBox(void* context, HWND, LPCSTR text, LPCSTR, UINT type) {
  static_cast<std::vector<SShownBox>*>(context)->push_back({text != nullptr ? text : "", type});
  return IDOK;
}

// The trigger editor's warnings: OK only, exclamation, system modal.
inline constexpr UINT kWarningType = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;

inline void InstallBoxRecorder(std::vector<SShownBox>* boxes) { XxxSetMessageBoxAnswerer(&RecordBox, boxes); }
inline void RemoveBoxRecorder() { XxxSetMessageBoxAnswerer(nullptr, nullptr); }

}  // namespace triggerboxes
