// The marks the world renderer draws that belong to no single model: the
// player's target marks (A wins over B) and the 3-D line and circle helpers
// of the debug displays.
#pragma once

#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CMap;
class CW3Device;
class CW3Object;
class CW3Texture;
struct SW3ObjectColors;

// Where a mark stands: the map level and the position in map units (x and
// y are halved into world units). A level placed in a world carries the
// size of its border (0, 0 otherwise), by which object marks are shifted.
struct SWorldMarkPosition {
  CMap* map = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  float height = 0.0f;
  LONG borderWidth = 0;
  LONG borderHeight = 0;
};

struct TargetMark {
  CW3Object* object = nullptr;
  CW3Texture* texture = nullptr;
  CMap* map = nullptr;
  float x = 0.0f;
  float height = 0.0f;
  float y = 0.0f;
  float size = -1.0f;
  DWORD time = 0;
  D3DCOLOR colour = 0;
  D3DCOLOR colour2 = 0;

  bool IsShown() const { return object != nullptr || texture != nullptr; }
  void Clear() { *this = TargetMark{}; }
};

class CWorldTargetMarks {
 public:
  // Mark A becomes a texture mark; a negative size clears its texture.
  // Mark B is cleared either way, and mark A's object too.
  void SetTargetTexture(const SWorldMarkPosition& position, CW3Texture* texture, float size, D3DCOLOR colour);
  // Mark A becomes an object mark (texture and mark B cleared); a negative
  // size clears the object.
  void SetTargetObject(const SWorldMarkPosition& position, CW3Object* object, DWORD time, float size,
                       D3DCOLOR colour, D3DCOLOR colour2);
  // A negative size clears both marks; otherwise mark A is cleared and mark
  // B becomes a texture mark.
  void SetTargetTextureB(const SWorldMarkPosition& position, CW3Texture* texture, float size, D3DCOLOR colour);
  // Mark A when it is shown, else mark B when it is.
  DWORD DrawTargetMarks(CW3Device* device, CGroundDecalRenderer* decals);

  const TargetMark& GetA() const { return m_A; }
  const TargetMark& GetB() const { return m_B; }

 private:
  DWORD DrawTargetMark(CW3Device* device, CGroundDecalRenderer* decals, const TargetMark& mark);

  TargetMark m_A;
  TargetMark m_B;
};

// One line from `from` to `to` in the colour, with the depth test off
// unless asked for.
DWORD DrawLine3D(CW3Device* device, const D3DVECTOR& from, const D3DVECTOR& to, D3DCOLOR colour, bool depthTest);
// A horizontal circle of `segments` lines around the centre.
DWORD DrawCircle3D(CW3Device* device, const D3DVECTOR& centre, float radius, LONG segments, D3DCOLOR colour,
                   bool depthTest);

// A unit of the local player's selection as the siege sectors read it
// (filled from the entity, its primary weapon and its build data).
struct SSiegeSectorUnit {
  bool valid = false;
  bool hasPrimaryWeapon = false;
  DWORD buildFlags = 0;  // bit 0: the unit shows a firing sector
  bool complete = false;
  CMap* level = nullptr;
  int relation = 0;  // of its owner to the local player; 2 = enemy
  float x = 0.0f;    // map units
  float y = 0.0f;
  float angle = 0.0f;  // degrees
  float arc = 0.0f;    // the weapon's arc value
  float minRange = 0.0f;
  float range = 0.0f;
};
inline constexpr D3DCOLOR kSiegeSectorColour = 0x2000FF00u;
// The firing sector of each own or allied, completely built siege unit of
// the selection standing on the drawn level, with the sector texture.
DWORD DrawSiegeSectors(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* sectorTexture, CMap* level,
                       const std::vector<SSiegeSectorUnit>& selection);

// A building being placed as its ghost is drawn: the record's position in
// map units, its height and base offset, its anti-flicker number k
// (0..255), its angle in degrees, height factor and skew, and its entity
// type's scale (x, height, y) and model.
struct SPlacementRecord {
  float x = 0.0f;
  float y = 0.0f;
  float height = 0.0f;
  float baseOffset = 0.0f;
  BYTE k = 0;
  float angle = 0.0f;
  float heightFactor = 1.0f;
  float skew = 0.0f;
  float typeScale[3] = {1.0f, 1.0f, 1.0f};
  CW3Object* model = nullptr;
};
// The ghost's world matrix: scale, rotation (0, -angle, 0) and translation,
// with the skew as the element of row 3, column 2.
void PlacementMatrix(const SPlacementRecord& record, D3DMATRIX* out);
// The ghosts of the records in the placing player's colour at opacity 0.4,
// animated at the tick; the drawing stops at the first type without a model.
// The whole model takes the colour (its pictures tinted by it, lit as the
// world is, with a glow of it in the shade), not only its owner's swatches,
// so a player reads the ghost as his own at a glance.
inline constexpr float kGhostOpacity = 0.4f;
inline constexpr float kGhostLit = 1.0f;
inline constexpr float kGhostGlow = 0.35f;
void PlacementGhostTint(D3DCOLOR colour, SW3ObjectColors* out);
DWORD DrawPlacementGhosts(const std::vector<SPlacementRecord>& records, D3DCOLOR colour, DWORD tick);

// A projected ground decal asked for from outside the frame (the cells of a
// building being placed, the old style's footprint rectangle): its centre
// in world units (x, ground height, y), its width and depth, its turn in
// degrees and its colour.
struct SGroundDecalRecord {
  float x = 0.0f;
  float height = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float depth = 0.0f;
  float angle = 0.0f;
  D3DCOLOR colour = 0;
};
// Each record as a projected decal of kind 0 with the texture, in order;
// the first failure's code (the others are still drawn).
DWORD DrawGroundDecalRecords(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* texture,
                             const std::vector<SGroundDecalRecord>& records);
// The placement pass: the cells of the footprint (their decals, drawn
// first so the ghost stands over them), then, while placing, the ghosts.
DWORD DrawPlacement(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* cellTexture,
                    const std::vector<SGroundDecalRecord>& cells, bool ghostsShown,
                    const std::vector<SPlacementRecord>& ghosts, D3DCOLOR colour, DWORD tick);

// Fills the pixels where the entity pass marked a hidden unit in the stencil
// buffer (its owner's stencil number in bits 1 to 5, bit 5 the hidden mark)
// with the owner's colour: one quad over the whole render target for each
// of the 12 player slots, inverted blend at alpha 0x5F (about 63 % player
// colour). The quads keep the blend of this pass: they are drawn here, not
// through the 2-D quad helper, whose own blend would undo it.
inline constexpr int kSilhouettePlayers = 12;
// Slots whose bit is clear in playerMask marked no pixel: their quads are
// left out (they would change nothing).
DWORD FillSilhouettes(CW3Device* device, const D3DCOLOR colours[kSilhouettePlayers],
                      const BYTE stencilNumbers[kSilhouettePlayers], DWORD playerMask = 0xFFFu);

// The game world's cell-mark grid: one byte per cell (width x height, row by
// row) and its two-word state record. Its owner keeps it alive while the
// renderer holds it. The bytes are its own, or those of a grid kept
// elsewhere (the game world's marker grid) when pShared names them.
struct SCellMarkGrid {
  DWORD adwState[2] = {0, 0};
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> cells;
  std::vector<BYTE>* pShared = nullptr;
  std::vector<BYTE>& Bytes() { return pShared != nullptr ? *pShared : cells; }
};
// Clears the mask's bits in every cell byte of the grid (cells beyond
// width x height, or a grid whose byte count falls short, are left alone).
void ClearCellMarks(SCellMarkGrid* grid, BYTE mask);
// The grid's state hook: nothing changes.
void SetCellMarkState(SCellMarkGrid* grid, DWORD value);
// The building placement's marks on (nothing changes) or off (the state's
// second word 0, bit 0 of every cell byte cleared). Nothing without a grid.
void SetPlacementMarks(SCellMarkGrid* grid, bool on);

// The 3-D helpers' vertex: position, colour, specular (always 0xFF000000).
struct SLine3DVertex {
  float x, y, z;
  D3DCOLOR colour;
  D3DCOLOR specular;
};
static_assert(sizeof(SLine3DVertex) == 20, "the line format's layout");
inline constexpr DWORD kLine3DFvf = 0xC2;  // XYZ | DIFFUSE | SPECULAR
