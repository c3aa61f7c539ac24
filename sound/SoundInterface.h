// The sound engine's outer interface as the program's start and end use it.
// No device is opened yet: every step answers success, and the scenario
// sound operations are recorded (one line per call) and kept as state.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace se {

class CInterface {
 public:
  // Registers the sound engine's console variables. 0 on success.
  DWORD PreInit();
  // Creates the sound device for the window. 0 on success.
  DWORD Init(HWND window);
  // Releases the device and everything made with it; safe to call more
  // than once and without Init.
  void Release();

  bool IsPreInitialised() const { return m_bPreInit; }
  bool IsInitialised() const { return m_bInit; }

  // ---- Scenario sounds (SoundInterfaceCalls.cpp). Sounds are named by
  // their id in the scenario's sound list, groups (channels) by number.
  static constexpr int kGroupCount = 16;
  void PlaySound(LONG sound, LONG offsetMs);
  void PlaySound3D(LONG sound, float x, float y, float z);
  // At a unit, named by its entity slot and unique number.
  void PlaySoundAtUnit(LONG sound, DWORD slot, DWORD unique);
  void AttachSound(LONG sound, DWORD slot, DWORD unique);
  void MoveSound(LONG sound, float x, float y, float z);
  void StopSound(LONG sound, DWORD fadeMs);
  // The sound's volume factor (1 the default).
  void SetSoundVolume(LONG sound, float factor);
  float GetSoundVolume(LONG sound) const;
  // A group's volume; groups outside 0 to 15 are ignored.
  void SetGroupVolume(LONG group, float volume, DWORD rampMs);
  float GetGroupVolume(LONG group) const;
  // On: groups 4 and 5 at half volume and group 7 at full volume, ramped
  // over 1000 ms; off: groups 4 and 5 back to full over 2500 ms and the
  // interrupted music resumed.
  void SetIngameAnimationMode(bool on);
  bool IsIngameAnimationMode() const { return m_bAnimationMode; }
  const std::vector<std::string>& GetRecordedCalls() const { return m_Calls; }
  // Forgets the calls and the sound state (a new game).
  void ResetScenarioSounds();

 private:
  void Record(const std::string& line);

  bool m_bPreInit = false;
  bool m_bInit = false;
  bool m_bAnimationMode = false;
  float m_afGroupVolume[kGroupCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<std::pair<LONG, float>> m_SoundVolumes;
  std::vector<std::string> m_Calls;
};

extern CInterface g_Interface;

}  // namespace se
