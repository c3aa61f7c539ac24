// The decisions of the entity drawer that do not touch the device: which
// pass takes which visual entity, the stencil marks of drawn units, the
// colours, fades and light factors handed to the objects, and the choices
// of the entity marks and status bars. The drawer reads the visual
// entities into an SEntityDrawState and asks these functions.
#pragma once

#include "platform/win32/Win32Types.h"

// Draw flags of a visual entity.
inline constexpr WORD kEdNotDrawn = 0x40;
inline constexpr WORD kEdLitStructure = 0x100;
inline constexpr WORD kEdFootprintObject = 0x200;
inline constexpr WORD kEdNoFogBinding = 0x400;
inline constexpr WORD kEdUnitPassAlways = 0x800;
inline constexpr WORD kEdMarkedAttachments = 0x4000;

// Visual flags.
inline constexpr BYTE kEdVisSelected = 0x01;
inline constexpr BYTE kEdVisHidden = 0x02;
inline constexpr BYTE kEdVisParity = 0x04;
inline constexpr BYTE kEdVisOwnLightFactors = 0x08;

// EntityId kinds the drawer tells apart.
inline constexpr BYTE kEdKindUnit = 1;
inline constexpr BYTE kEdKindBuilding = 2;
inline constexpr BYTE kEdKindScenery = 4;

// The entity passes, in the order the frame knows them.
enum class EEntityPass : BYTE {
  ModelGroundDecals,
  LitStructures,
  FootprintObjects,
  DyingFade,
  BlobShadows,
  AirGroundMarks,
  GroundEffects,
  BoundingVolumes,
  SelectionMarks,
  RankIcons,
  Entities,
  TransparentEntities,
  Attachments,
  HiddenSilhouettes,
  ShadowVolumes,
  ShadowCasters,
  FootprintGrid,
};
inline constexpr int kEntityPassCount = 17;

// What the passes read of one visual entity.
struct SEntityDrawState {
  WORD drawFlags = 0;
  BYTE visible = 0;
  BYTE visualFlags = 0;
  BYTE flying = 0;
  // The visual's overlay bit (status bars and rank icons).
  BYTE overlay = 0;
  // The model's object has a transparency byte set.
  bool transparent = false;
  // The body model carries an effect system.
  bool effectSystem = false;
};

// Whether the pass walks over the entity. arg is the pass's argument:
// parity for the parity passes, the flying pass for the selection marks;
// the ground-pass flag limits the frame to effect systems, blob shadows,
// ground marks of flying units and ground effects.
bool EntityPassTakes(EEntityPass pass, const SEntityDrawState& state, bool arg, bool groundPass);

// The unit pass rule of the entity pass: pass 1 takes units and entities
// drawn always in the unit pass (a flying one only with parity set); pass 0
// takes the others with parity set.
bool UnitPassTakes(int unitPass, BYTE kind, WORD drawFlags, BYTE flying, bool parity);

// The stencil of a drawn unit.
struct SEntityStencil {
  bool enabled = false;
  DWORD reference = 0;
  DWORD writeMask = 0;
};
struct SEntityStencilInput {
  int unitPass = 0;
  WORD drawFlags = 0;
  BYTE owner = 0;
  // "gfx_DrawHiddenEntities".
  LONG drawHidden = 0;
  bool flying = false;
  bool dying = false;
  BYTE visualFlags = 0;
  bool flashing = false;
  bool built = true;
  // The second flags word of the entity type has 0x40.
  bool typeNoStencil = false;
};
// enabled false: the stencil test is off for the entity.
SEntityStencil EntityStencil(const SEntityStencilInput& in);
// The stencil reference of a hidden unit's silhouette.
inline DWORD SilhouetteStencilReference(BYTE owner) { return (static_cast<DWORD>(owner) * 2u + 2u) | 0x60u; }

// The white fog of a part: the flash intensity; with a premarked entity not
// flashing (below 0.01) and either gather data or "gfx_DrawPremarkedHighlights"
// set, 0.85; none without highlight.
float EntityWhiteFog(float flash, bool valid, bool premarked, bool gatherData, LONG premarkedHighlights,
                     bool highlight);

// The light factor of a part: the visual's (1.0 for full-light objects)
// times the unit's or other factor unless the light mode is 2. A result of
// 0 or less draws nothing.
float EntityLightFactor(float visualFactor, bool fullLight, BYTE lightMode, BYTE kind, float unitFactor,
                        float otherFactor);
// The draw colour: the tint plus the opacity's top byte.
DWORD EntityDrawColour(DWORD tint, float opacity);

// The factors applied to light 0's colours (red, green, blue): the tint
// bit's fixed factors, else the visual's own; false leaves the light alone.
bool EntityLightTint(bool tintBit, bool ownFactors, const float own[3], float out[3]);

// The fade of an effect system of a dying entity, d ms after death.
float DyingEffectFade(DWORD d);
// The fade-in of an attachment whose type has a delay (ms): 1 - fade-in.
float AttachmentEffectFade(DWORD delay);
// The layer of an effect system: 2 for types with bit 27, 3 for flying
// entities, else the parity bit.
BYTE EffectLayer(DWORD typeFlags, BYTE flying, BYTE visualFlags);

// The remains of a dead unit t ms after death with an animation of L ms:
// false while nothing is drawn; else the opacity and the frame.
bool DieFade(LONG t, LONG L, bool fadeDisabled, float* opacity, float* frame);
inline constexpr LONG kDieFadeEndMs = 15000;

// The fade handed to the shadow draws (f + 1); false when the entity casts
// no shadow.
bool ShadowCasterFade(BYTE visualFlags, float outline, float opacity, float* fade);
// Whether an entity may cast into the shadow map at all.
bool ShadowCasterAllowed(BYTE kind, DWORD typeFlags, DWORD typeId, bool suppressed);
// Whether the passes show the model of a shadow caster, so that its shadow
// falls only where its model stands: a footprint object's pass draws it
// whatever its light; every other model is drawn only with an opacity and
// a light factor (as drawn: full light, the unit or other factor) above 0.
// Land its player has never seen gives an object light factor 0.
bool ShadowCasterModelShown(WORD drawFlags, float opacity, float lightFactor);
inline constexpr DWORD kShadowlessTypeId = 213420291u;

// The mask detail of the fog-of-war texture from "gfx_FogShaderDetail".
int FogMaskDetail(LONG variable);

// Marks. The mark texture for a size: 0 the 256, 1 the 128, 2 the 64.
int MarkTextureIndex(float size);
// The decal kind of a flat value: 0 or 3; -1 for a value that draws nothing.
int MarkDecalKind(LONG flat);
// The ring colour of an owner by relation to the local player.
DWORD RelationColour(bool own, LONG relation);
// The group mask of a group list.
DWORD GroupMask(const LONG* groups, int count);

// Status bars.
struct SStatusBarInput {
  bool own = false;
  LONG relation = 1;
  bool selected = false;
  bool premarked = false;
  bool creep = false;
  bool built = true;
  bool insideHost = false;
  BYTE kind = kEdKindUnit;
  float maxHitPoints = 0.0f;
  float maxMana = 0.0f;
  LONG productionCapacity = 0;
  LONG queueLength = 0;
  LONG garrisonCapacity = 0;
  LONG occupants = 0;
  LONG allHP = 0;
  LONG allyHP = 0;
  LONG enemyHP = 0;
};
struct SStatusBars {
  bool hitPoints = false;
  bool mana = false;
  LONG production = 0;
  LONG slots = 0;
  LONG occupied = 0;
  DWORD colour = 0;
};
SStatusBars ChooseStatusBars(const SStatusBarInput& in);
// Bar width at a screen width (even, pixels) and the fill's source column.
LONG StatusBarWidth(float typeWidth, float screenWidth);
LONG StatusBarFillColumn(float fraction);
LONG StatusBarFillWidth(LONG width, float fraction);

// Rank icons: the index into the race's list (human race 0, beast race 1);
// -1 for none.
inline constexpr DWORD kHumanRaceId = 213420753u;
inline constexpr DWORD kBeastRaceId = 213420754u;
int RankIconList(DWORD raceId);
int RankIconIndex(LONG rank, int count);
bool RankIconShown(LONG drawRanks, bool dead, float cloak, bool selected);

// The footprint grid: the bit that decides a half-cell's cube, -1 for none.
int FootprintGridBit(BYTE flags);

// One cube of the footprint grid.
struct SFootprintCube {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float halfSize = 0.0f;
  DWORD colour = 0;
};
// The map's half-cell flag grid: rows x columns bytes, a row stride apart.
struct SHalfCellGrid {
  const BYTE* flags = nullptr;
  LONG rows = 0;
  LONG columns = 0;
  LONG stride = 0;
};
// The cubes of the half-cells of a view rectangle of cells (left, top,
// right, bottom inclusive), doubled to half-cells; half-cells outside the
// grid are skipped. height(cellX, cellY) answers the terrain height of a
// cell; the origin is the map's corner in world coordinates. Calls out once
// per cube; returns the count.
template <class Height, class Out>
LONG CollectFootprintCubes(const SHalfCellGrid& grid, LONG left, LONG top, LONG right, LONG bottom, float originX,
                           float originZ, Height&& height, Out&& out);

struct SFootprintBitLook {
  float dx;
  float dz;
  float halfSize;
  DWORD colour;
};
inline constexpr SFootprintBitLook kFootprintBitLooks[7] = {
    {0.25f, 0.25f, 0.1f, 0xFF0000FFu},  {0.35f, 0.25f, 0.1f, 0xFF00FF00u},  {0.25f, 0.35f, 0.1f, 0xFFFF0000u},
    {0.35f, 0.35f, 0.05f, 0xFFE0E0E0u}, {0.35f, 0.35f, 0.05f, 0xFFFFFF00u}, {0.35f, 0.35f, 0.05f, 0xFFFF00FFu},
    {0.35f, 0.35f, 0.05f, 0xFF00FFFFu},
};

template <class Height, class Out>
LONG CollectFootprintCubes(const SHalfCellGrid& grid, LONG left, LONG top, LONG right, LONG bottom, float originX,
                           float originZ, Height&& height, Out&& out) {
  if (grid.flags == nullptr) return 0;
  const float lift = originX == 0.0f ? 0.1f : 0.2f;
  LONG count = 0;
  for (LONG i = top * 2; i <= bottom * 2 + 1; ++i) {
    if (i < 0 || i >= grid.rows) continue;
    for (LONG j = left * 2; j <= right * 2 + 1; ++j) {
      if (j < 0 || j >= grid.columns) continue;
      const int bit = FootprintGridBit(grid.flags[i * grid.stride + j]);
      if (bit < 0) continue;
      const SFootprintBitLook& look = kFootprintBitLooks[bit];
      SFootprintCube cube;
      cube.x = originX + static_cast<float>(j) * 0.5f + look.dx;
      cube.z = originZ - static_cast<float>(i) * 0.5f - look.dz;
      cube.y = height(j / 2, i / 2) + lift;
      cube.halfSize = look.halfSize;
      cube.colour = look.colour;
      out(cube);
      ++count;
    }
  }
  return count;
}

// The pieces cut from the status bar picture.
enum class EBarPiece : BYTE {
  HitPointFill,
  ManaFill,
  ProgressFill,
  HitPointBack,
  ManaBack,
  ProgressBack,
  FramePixel,
  SlotFull,
  SlotEmpty,
};
// One quad of the status bars: a piece over a screen rectangle in a colour;
// sourceColumn >= 0 takes that one-texel column of the piece.
struct SBarQuad {
  EBarPiece piece = EBarPiece::FramePixel;
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  DWORD colour = 0;
  LONG sourceColumn = -1;
};
// The quads of an entity's bars centred on x with the first bar's top at y:
// per bar its frame, back and (fraction above 0) fill, 7 pixels apart in
// the order hit points, mana, production; then the slot row (occupied
// slots first). progress holds bars.production fractions. Returns the
// count of quads given to out.
template <class Out>
LONG LayoutStatusBars(const SStatusBars& bars, LONG x, LONG y, LONG width, float hitPoints, float mana,
                      const float* progress, Out&& out) {
  const LONG half = width / 2;
  LONG top = y;
  LONG count = 0;
  auto bar = [&](EBarPiece back, EBarPiece fill, float fraction) {
    out(SBarQuad{EBarPiece::FramePixel, x - half - 1, top - 1, x + half + 1, top + 5, 0xFF000000u, -1});
    out(SBarQuad{back, x - half, top, x + half, top + 4, bars.colour, -1});
    count += 2;
    if (fraction > 0.0f) {
      out(SBarQuad{fill, x - half, top, x - half + StatusBarFillWidth(width, fraction), top + 4, bars.colour,
                   StatusBarFillColumn(fraction)});
      ++count;
    }
    top += 7;
  };
  if (bars.hitPoints) bar(EBarPiece::HitPointBack, EBarPiece::HitPointFill, hitPoints);
  if (bars.mana) bar(EBarPiece::ManaBack, EBarPiece::ManaFill, mana);
  for (LONG i = 0; i < bars.production; ++i)
    bar(EBarPiece::ProgressBack, EBarPiece::ProgressFill, progress != nullptr ? progress[i] : 0.0f);
  LONG left = x - half - 1;
  for (LONG i = 0; i < bars.slots; ++i) {
    const EBarPiece piece = i < bars.occupied ? EBarPiece::SlotFull : EBarPiece::SlotEmpty;
    out(SBarQuad{piece, left, top, left + 9, top + 10, bars.colour, -1});
    left += 9 + 5;
    ++count;
  }
  return count;
}
// The quads the batch is sized for: 3 per bar plus the slots.
inline LONG StatusBarBatchSize(const SStatusBars& bars) {
  const LONG count = (bars.hitPoints ? 1 : 0) + (bars.mana ? 1 : 0) + bars.production;
  return count * 3 + bars.slots;
}

// The rings of one entity in the selection pass: a ring of its group
// (opaque, first frame of a custom texture) when its mark flags share a bit
// with the group mask, and a ring when it is selected (opaque) or
// premarked (half transparent). Returns the count written to colours and
// useFrame (at most 2).
int SelectionRings(WORD markFlags, DWORD groupMask, bool valid, bool selected, bool premarked, bool own,
                   LONG relation, DWORD colours[2], bool useFrame[2]);
// The colour of a blob shadow at an opacity: its alpha over white.
DWORD BlobShadowColour(float opacity);
// The size of a flying unit's ground mark: half its world radius, 1.5
// without world data.
float AirMarkSize(bool hasWorldData, float radius);

// The rules for attachments with flag bit 0, over one entity's attachments
// in chain order: flag 0x200 is never drawn; 0x2000 only when the viewing
// player is a friend (relation 0) of the owner; of those with 0x80 (unless
// their type has flag 4) only the first, and likewise of those with 0x20.
class CAttachmentRules {
 public:
  explicit CAttachmentRules(bool viewerIsFriend) : m_bFriend(viewerIsFriend) {}
  bool Draws(DWORD attachmentFlags, DWORD typeFlags);

 private:
  bool m_bFriend;
  bool m_bSeen80 = false;
  bool m_bSeen20 = false;
};

// The light sets of a light mode: the object's (0 none, 1 set A, 2 set B)
// and the one the world renderer selects.
struct SEntityLightSets {
  int objectSet = 0;
  int rendererSet = 0;
};
SEntityLightSets EntityLightSets(BYTE lightMode);

// The object's light-set block (22 floats: colours A, B and C, the colour
// factor, then the light's ambient, diffuse and specular colours and its
// direction) made from one of the frame's material-like light sets (its
// ambient, diffuse and specular colours become A, B and C) with the light
// the world renderer selects for it and the colour factor.
inline constexpr int kEntityObjectLightSetFloats = 22;
void EntityObjectLightSet(const float setAmbient[4], const float setDiffuse[4], const float setSpecular[4],
                          float factor, const float lightAmbient[4], const float lightDiffuse[4],
                          const float lightSpecular[4], const float lightDirection[3],
                          float out[kEntityObjectLightSetFloats]);

// The fade and fade time of an effect system's parameters. An attachment
// whose type has a delay fades in over it (fade time: the span between the
// attachment's two time stamps); a dying entity fades as DyingEffectFade
// (fade time: its life until death); otherwise fade 1 and fade time -1.
struct SEffectFadeInput {
  bool delayedAttachment = false;
  DWORD delay = 0;
  DWORD stampFirst = 0;
  DWORD stampSecond = 0;
  bool dying = false;
  DWORD now = 0;
  DWORD deathTime = 0;
  DWORD startTime = 0;
};
struct SEffectFade {
  float fade = 1.0f;
  LONG fadeTime = -1;
};
SEffectFade EffectFadeFor(const SEffectFadeInput& in);
// Render mode 3 in the ground pass, else 1.
inline LONG EffectRenderMode(bool groundPass) { return groundPass ? 3 : 1; }

// Whether a hidden unit's silhouette is drawn: without flag 0x800 a valid
// unit on a map, not dying and not hidden from the viewer unless selected;
// with flag 0x800 when its slot is free. Always a loaded model, no flash.
struct SSilhouetteInput {
  WORD drawFlags = 0;
  bool valid = false;
  bool onMap = false;
  BYTE kind = 0;
  bool dying = false;
  BYTE visualFlags = 0;
  bool slotFree = false;
  bool modelLoaded = false;
  float flash = 0.0f;
};
bool SilhouetteTakes(const SSilhouetteInput& in);
