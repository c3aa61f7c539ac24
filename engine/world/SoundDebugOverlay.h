// The sound-source overlay: the sound engine's listener and its playing 3-D
// sources drawn into the world with their ranges and names.
#pragma once

#include "engine/world/WorldDrawTypes.h"
#include "platform/win32/Win32Types.h"

class CWorldRenderer;
class IWorldDebugDraw;

inline constexpr DWORD kSoundOverlayListenerColour = 0x99FFFFFFu;
inline constexpr DWORD kSoundOverlayBoxColour = 0x9900FF00u;
inline constexpr DWORD kSoundOverlayFarColour = 0x99FFFF00u;
inline constexpr DWORD kSoundOverlayNearColour = 0x9900FF00u;
inline constexpr DWORD kSoundOverlayMiddleColour = 0x990000FFu;
inline constexpr DWORD kSoundOverlayNameColour = 0xFFFF0000u;
inline constexpr DWORD kSoundOverlayLineColour = 0xFFFFFFFFu;

class CSoundDebugOverlay {
 public:
  // The renderer whose debug drawing it uses, and its monitor line (-1:
  // none).
  void Init(CWorldRenderer* renderer, int line = -1);
  // The drawing goes to this drawer in place of the renderer's (tests).
  void SetDebugDraw(IWorldDebugDraw* draw) { m_pDraw = draw; }
  // With the sound engine's debug switch on: the listener and every 3-D
  // source; the number of sources. With it off the line is cleared.
  int Draw(const SWorldView& view, LONG level);

 private:
  CWorldRenderer* m_pRenderer = nullptr;
  IWorldDebugDraw* m_pDraw = nullptr;
  int m_nLine = -1;
};
