// The terrain's drawer: ground layers, water, fog layers, the fog of war and
// the stencil marks of the surface. The frame calls it through these
// operations; each one draws nothing until the terrain's drawing is built.
#pragma once

#include "engine/world/WorldDrawTypes.h"
#include "platform/win32/Win32Types.h"

class CMap;
struct SPlayerRecord;

class CTerrainRenderer {
 public:
  DWORD Init(SPlayerRecord* players, LONG viewingPlayer, bool pixelShaders) {
    m_pPlayers = players;
    m_lViewingPlayer = viewingPlayer;
    m_bPixelShaders = pixelShaders;
    return 0;
  }
  void SetViewingPlayer(LONG player) { m_lViewingPlayer = player; }
  // Takes the map; marks itself for rebuilding when it differs from the
  // one held.
  void SetMap(CMap* map) {
    if (map != m_pMap) m_bDirty = true;
    m_pMap = map;
  }
  CMap* GetMap() const { return m_pMap; }
  bool IsDirty() const { return m_bDirty; }
  void SetView(CMap*, const SWorldView&) {}
  void UpdateFogOfWar(CMap*, const SWorldView&, LONG, SPlayerRecord*, bool) {}

  void DrawLayers(DWORD) {}
  void DrawGrid(bool) {}
  void DrawTriangleNormals(DWORD) {}
  void DrawVertexNormals(DWORD) {}
  void DrawFogLayer(const SWorldFogRecord&, bool) {}
  void DrawFogOfWar(DWORD, bool, bool) {}
  void DrawWater(DWORD, bool) {}
  void DrawSurfaceMask(bool) {}
  void ApplyShadowToTerrain() {}
  void ApplyShadowToWater(bool) {}

  LONG GetViewingPlayer() const { return m_lViewingPlayer; }
  bool UsesPixelShaders() const { return m_bPixelShaders; }

 private:
  SPlayerRecord* m_pPlayers = nullptr;
  LONG m_lViewingPlayer = 0;
  bool m_bPixelShaders = false;
  CMap* m_pMap = nullptr;
  bool m_bDirty = false;
};
