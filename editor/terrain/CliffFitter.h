// The cliff fitter of an editor map: where ramps lie and how the terrain
// vertices around them are raised or lowered so that a ramp forms a slope
// from its lower level to the level it climbs to. Its result is one height
// offset per vertex, added by the caller to the map's cliff height grid. It
// also lays the ramp objects and marks the water cells next to ramps, and
// runs the three ramp passes of the cliff tool's "Ramp" item.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMap;
class CEditorMap;
struct SCliffSquare;

// Vertex flag bits.
inline constexpr BYTE kRampCorner = 1;
inline constexpr BYTE kRampEdge = 2;
inline constexpr BYTE kRampTop = 4;
// The slope's upper end is lowered to this share; a top beside water is
// lifted by the shore lift.
inline constexpr float kRampTopShare = 0.83f;
inline constexpr float kRampShoreLift = 0.5f;
inline constexpr float kRampWaterHeight = -0.25f;
// The type flag of ramp pieces.
inline constexpr DWORD kRampPieceTypeFlag = 0x200000;

class CCliffFitter {
 public:
  CCliffFitter() = default;
  void Init(LONG width, LONG height, CMap* map);
  void Free();
  void Resize(LONG width, LONG height, CMap* map);
  // MarkRampCells and ComputeVertexOffsets: after every cliff change that
  // is not a ramp edit.
  void Rebuild();

  // The ramp passes under a vertex mask (one byte per vertex, stride width
  // + 1, selected above 100): "Decrease Level", "Same Level" and
  // "Increase Level" of the "Ramp" item.
  void RemoveRamps(const BYTE* mask);
  void AddRamps(const BYTE* mask);
  void BuildRamps(const BYTE* mask);

  void MarkRampCells();
  void ComputeVertexOffsets();
  // The water marks of the cells in x0..x1, y0..y1 (inclusive) from the
  // ramp cells and offsets as they stand.
  void MarkWaterCells(LONG x0, LONG y0, LONG x1, LONG y1);
  // Every ramp piece of the map removed, then one laid per tile whose ramp
  // pattern fits. The offsets do not place them: each cliff rebuild calls
  // this once, after its tiles are shaped.
  void PlaceRampObjects();

  CMap* Map() const { return m_pMap; }
  LONG Width() const { return m_iWidth; }
  LONG Height() const { return m_iHeight; }
  const std::vector<BYTE>& RampCells() const { return m_RampCells; }
  const std::vector<BYTE>& VertexFlags() const { return m_VertexFlags; }
  const std::vector<float>& Offsets() const { return m_Offsets; }
  int RampReach() const { return m_iRampReach; }

 private:
  SCliffSquare* Square(LONG x, LONG y) const;
  bool OnGrid(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < m_iWidth && y < m_iHeight; }
  bool CellMasked(const BYTE* mask, LONG x, LONG y) const;
  void AddRampBlock(LONG x, LONG y);

  CMap* m_pMap = nullptr;
  CEditorMap* m_pEditorMap = nullptr;  // m_pMap as an editor map, null for another
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  LONG m_iStride = 0;
  LONG m_iRows = 0;
  int m_iRampReach = 6;
  std::vector<BYTE> m_RampCells;
  std::vector<BYTE> m_VertexFlags;
  std::vector<float> m_Offsets;
};

// The fitter of an editor map, made (or resized) to the map's size when it
// does not match it; null for a map that is not an editor map.
CCliffFitter* CliffFitterOf(CMap* map);
// The seven levels the ramp table has ramp pieces on.
bool IsRampCapableLevelId(DWORD id);
