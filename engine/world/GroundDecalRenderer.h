// The ground decals' drawer: a queue of decals laid on the terrain, filled
// while a decal pass is open and flushed by the frame. Draws nothing until
// the decals' drawing is built.
#pragma once

#include "engine/world/WorldDrawTypes.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CTerrainRenderer;

class CGroundDecalRenderer {
 public:
  DWORD CreateDeviceObjects() { return 0; }
  void SetTerrain(CTerrainRenderer* terrain) { m_pTerrain = terrain; }
  void BeginFrame(CMap*, const SWorldView&) {}
  void SetDeferring(bool on) { m_bDeferring = on; }
  bool IsDeferring() const { return m_bDeferring; }
  void SetPass(int pass) { m_nPass = pass; }
  void ClearQueue() {}
  void FlushQueue(int, int, bool) {}

 private:
  CTerrainRenderer* m_pTerrain = nullptr;
  bool m_bDeferring = false;
  int m_nPass = 0;
};
