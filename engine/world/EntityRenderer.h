// The drawer of units, buildings and scenery with their marks. The frame
// calls it through these operations; each draws nothing until the entities'
// drawing is built.
#pragma once

#include "engine/world/SwayAnimator.h"
#include "platform/win32/Win32Types.h"

class CWorldRenderer;

class CEntityRenderer {
 public:
  // Keeps the owner and takes the fog-of-war mask detail from
  // "gfx_FogShaderDetail".
  DWORD Init(CWorldRenderer* owner);
  void SetFrameFlags(DWORD flags) { m_dwFrameFlags = flags; }
  void ResetEntityCount() { m_nEntities = 0; }
  DWORD GetEntityCount() const { return m_nEntities; }
  // The detail the fog-of-war texture of the footprint objects is made at.
  int GetMaskDetail() const { return m_iMaskDetail; }
  // Bends the swaying models; every swaying model of a frame updates it
  // right before it is drawn.
  CSwayAnimator& GetSway() { return m_Sway; }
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
  DWORD m_nEntities = 0;
  int m_iMaskDetail = 1;
  CSwayAnimator m_Sway;
};
