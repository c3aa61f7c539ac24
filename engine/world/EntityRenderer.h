// The drawer of units, buildings and scenery with their marks. The frame
// calls it through these operations; each draws nothing until the entities'
// drawing is built.
#pragma once

#include "platform/win32/Win32Types.h"

class CWorldRenderer;

class CEntityRenderer {
 public:
  DWORD Init(CWorldRenderer* owner) {
    m_pOwner = owner;
    return 0;
  }
  void SetFrameFlags(DWORD flags) { m_dwFrameFlags = flags; }
  void ResetEntityCount() {}
  void SetGroundPass(bool on) { m_bGroundPass = on; }
  bool IsGroundPass() const { return m_bGroundPass; }
  // Set while lit structures are drawn with the stencil-marked ground.
  bool IsShading() const { return m_bShading; }
  void SetShading(bool on) { m_bShading = on; }

  void DrawModelGroundDecals() {}
  void DrawLitStructures(int, int) {}
  void DrawFootprintObjects(int) {}
  void DrawDyingFade() {}
  void DrawBlobShadows() {}
  void DrawFootprintGrid() {}
  void DrawEntities(bool, bool) {}
  void DrawSelectionMarks(bool, bool) {}
  void DrawAttachments(bool) {}
  void DrawHiddenSilhouettes(bool) {}
  void DrawTransparentEntities(bool) {}
  void DrawAirGroundMarks(bool) {}
  void DrawRankIcons(bool) {}
  void DrawBoundingVolumes(bool) {}

 private:
  CWorldRenderer* m_pOwner = nullptr;
  DWORD m_dwFrameFlags = 0;
  bool m_bGroundPass = false;
  bool m_bShading = false;
};
