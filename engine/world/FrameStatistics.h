// The frame statistics: the device's counters of the last frame printed
// into a line of the on-screen debug monitor while shown. The console
// command "gfx_toggleDebug" switches it.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;

inline constexpr const char* kFrameStatisticsFormat = "Ec   :%f\nFc   :%d\nDPc  :%d\nDpcw3:%d\nFps  :%f\nDrawI:%d\n";
inline constexpr const char* kFrameStatisticsCommand = "gfx_toggleDebug";

class CFrameStatistics {
 public:
  CFrameStatistics() = default;
  CFrameStatistics(const CFrameStatistics&) = delete;
  CFrameStatistics& operator=(const CFrameStatistics&) = delete;
  // Deletes the line and removes the command when it registered it.
  ~CFrameStatistics();

  // With the debug monitor and the console: a monitor line at (32, 64,
  // 1024, 768), the device kept, and the command registered unless a
  // command of that name exists.
  void Init(CW3Device* device);
  void ToggleShown();
  // While shown: the counters into the line.
  void Print();

  bool IsShown() const { return m_bShown; }
  int GetLine() const { return m_nLine; }
  bool OwnsCommand() const { return m_bOwnsCommand; }

  // The two values the renderer fills.
  float m_fEc = 0.0f;
  float m_fDpcw3 = 0.0f;

 private:
  static DWORD OnToggle(int argc, const char** argv, void* userData);

  bool m_bShown = false;
  int m_nLine = -1;
  CW3Device* m_pDevice = nullptr;
  bool m_bOwnsCommand = false;
};
