// The visual entity: the drawable mirror of one game-server entity, with
// its world transform, colour and fading, and its views (one per viewing
// player for what the fog of war remembers, plus a shared last view; or a
// single view). The game server never reads it.
#pragma once

#include <string>
#include <vector>

#include "core/containers/VElementChain.h"
#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"
#include "world/visual/W3ObjectUses.h"
#include "world/visual/W3StaticGrid.h"

class CXxxMemStream;
class W3StringTable;
class CW3EntityDummy;
class CW3LineStrip;
class CWorldAttribute;
struct CW3ObjectInstance;
struct SEntity;
struct SEntityType;
struct DieShell;
struct SBuildPhase;
struct SSlotGroup;
struct SVisualSet;

// The effects bound to animations: per row (an animation), the objects
// started with it.
using W3AnimEffectTable = std::vector<std::vector<CW3ObjectInstance*>>;

// Entity flags (low byte of m_Flags).
inline constexpr WORD kW3Remembered = 0x01;
inline constexpr WORD kW3Dying = 0x02;
inline constexpr WORD kW3ViewStateComputed = 0x04;
inline constexpr WORD kW3Decays = 0x08;
inline constexpr WORD kW3HasPulse = 0x10;
inline constexpr WORD kW3Detached = 0x40;
inline constexpr WORD kW3Removed = 0x80;
// Type flags (high byte of m_Flags).
inline constexpr WORD kW3TypeFlag4000 = 0x100;
inline constexpr WORD kW3TypeFootprintExtent = 0x200;
inline constexpr WORD kW3TypeConstructionFinished = 0x2000;
inline constexpr WORD kW3TypeUpgrading = 0x4000;

// The same word read as the draw flags of the entity passes: 0x40 (set on
// detached copies) keeps the entity out of every pass, 0x100 lit structure
// (type flag 0x4000), 0x200 footprint object (type flag 0x20000), 0x400 no
// fog-of-war binding, 0x800 always drawn in the unit pass, 0x4000 marked
// attachments (the upgrade's).
inline constexpr WORD kW3DrawNotDrawn = 0x40;
inline constexpr WORD kW3DrawLitStructure = 0x100;
inline constexpr WORD kW3DrawFootprintObject = 0x200;
inline constexpr WORD kW3DrawNoFogBinding = 0x400;
inline constexpr WORD kW3DrawUnitPassAlways = 0x800;
inline constexpr WORD kW3DrawMarkedAttachments = 0x4000;

// Update flags of Update and UpdateView.
// The editor's animation phase of an entity in a slot: its animation of
// frames + 1 frames of a thirtieth of a second, started 115 ms later for
// every slot, at the clock's time; 1 without frames.
float EditorAnimationPhase(WORD slot, LONG frames, DWORD now);

inline constexpr DWORD kW3UpdVisibility = 0x01;
inline constexpr DWORD kW3UpdDropFinished = 0x02;
inline constexpr DWORD kW3UpdInvisibility = 0x04;
inline constexpr DWORD kW3UpdPlace = 0x08;
inline constexpr DWORD kW3UpdColour = 0x10;
inline constexpr DWORD kW3UpdDeath = 0x20;
inline constexpr DWORD kW3UpdHiding = 0x40;
inline constexpr DWORD kW3UpdFull = 0x80;
inline constexpr DWORD kW3UpdCopyColour = 0x100;
inline constexpr DWORD kW3UpdAnimation = 0x200;
inline constexpr DWORD kW3UpdSeen = 0x400;
inline constexpr DWORD kW3UpdFog = 0x800;

// Visibility flags of a view (Vis).
inline constexpr BYTE kW3VisNow = 0x01;
inline constexpr BYTE kW3VisUnexplored = 0x02;
inline constexpr BYTE kW3VisFogged = 0x04;
inline constexpr BYTE kW3VisKnown = 0x08;
inline constexpr BYTE kW3VisNewlySeen = 0x10;
inline constexpr BYTE kW3VisLive = 0x20;

// View index that selects the shared last view.
inline constexpr BYTE kW3SharedView = 255;
// How long a view keeps reading the fog over its cells after it last saw
// the entity (ms).
inline constexpr DWORD kW3FogHoldMs = 1320;

// One cell a view saw the entity cover.
struct SW3ViewCell {
  MapPos pos;
  void* pCell = nullptr;
};

// What one viewing player last saw of the entity.
struct SW3EntityView {
  MapPos Pos;
  std::vector<SW3ViewCell> Cells;
  BYTE Owner = 0;
  BYTE Vis = 0;
  float fFog = 0.0f;
  float fFogLight = 0.0f;
  DWORD SeenTime = 0;
  BYTE Layer = 0;
  BYTE bVisible = 0;
  BYTE bSeen = 0;
  BYTE bSpare = 0;
  BYTE bSeenDead = 0;
  BYTE bGone = 0;
  BYTE DrawFlags = 0;
  BYTE Layer2 = 0;
  // The 3D object's instance whose user value is the animation index.
  CW3ObjectInstance* pAnim = nullptr;
  float fAnimPos = 0.0f;
  DWORD LastUpdate = 0;
  DWORD Colour = 0;
  float fShade = 0.0f;
  float fAlpha = 0.0f;
  float fInvisible = 0.0f;
  BYTE VisualFlags = 0;
  DWORD Age = 0;
  BYTE DamageStageShown = 0;
  BYTE DecayPhase = 0;
  DWORD DeathTimeSeen = 0;
  float PulseColour[3] = {0.0f, 0.0f, 0.0f};
  const SEntityType* pType = nullptr;
  float fHealth = 0.0f;
  BYTE OwnerSeen = 0;
  LONG FrameStamp = 0;
  DWORD BlendStart = 0;
  CW3ObjectInstance* pPrevAnim = nullptr;
  float fPrevAnimPos = 0.0f;
  float fBlend = 0.0f;
};

class CW3Entity;

// What the visual side reads that other parts of the program answer once
// they exist; a null entry answers neutrally (nothing carried, no
// invisibility, no animation change).
struct SW3ServerHooks {
  // The renderer's world matrix of an entity that rides another; false
  // when the entity rides nothing (it then keeps its own matrix).
  bool (*pfnRiderMatrix)(const SEntity* entity, D3DXMATRIX* out) = nullptr;
  // The entity's invisibility level, 0 to 1.
  float (*pfnInvisibility)(const SEntity* entity) = nullptr;
  // The animation choice of the selected view: fills the animation, its
  // position and age; kept says the old animation stays, stateChanged that
  // the world action state changed during the choice. False: no animation.
  bool (*pfnChooseAnimation)(CW3Entity* visual, const SEntity* entity, CW3ObjectInstance** anim, float* pos,
                             DWORD* age, bool* kept, bool* stateChanged) = nullptr;
  // What the production data tells: the items still queued, the phase
  // list of the running upgrade and the slot table it names (null: none).
  LONG (*pfnQueuedCount)(const SEntity* entity) = nullptr;
  const SBuildPhase* (*pfnUpgradePhases)(const SEntity* entity) = nullptr;
  const std::vector<SSlotGroup>* (*pfnUpgradeSlots)(const SEntity* entity) = nullptr;
  // The map's static lights: an entity is gone (what 0, seen unused); a
  // relation update begins (1), tells one remembered entity (2) and ends
  // (3). Null: no static lights.
  void (*pfnStaticLights)(int what, const CW3Entity* visual, bool seen) = nullptr;
};
extern SW3ServerHooks g_W3ServerHooks;

// A fade of a cell's fog runs 40 frames, 1/40 of the fog a frame.
inline constexpr float kW3FogStep = 0.025f;
// Replacements of the two fog readings below (the world renderer's own
// fog, or a test's); null: the viewer's visibility layers answer.
struct SW3FogHooks {
  int (*pfnCellTest)(int viewer, const SW3EntityView& view) = nullptr;
  void (*pfnFogValues)(int viewer, const SW3EntityView& view, float* fog, float* light) = nullptr;
};
extern SW3FogHooks g_W3FogHooks;
// The fog cell test of a view's cells for a viewer, from the viewer's
// visibility layer of each cell's map: bit 1 when no cell is lit now, bit 2
// when none is explored, bit 4 when one is covered by the viewer's
// detectors. The owner giving its vision to the viewer answers 4 alone; no
// cells answer 3.
int W3FogCellTest(int viewer, BYTE owner, const SW3EntityView& view);
// The fog and fog-light values of a view's cells: each the minimum over the
// cells, from 1: fog 0.025 x the fade frames of a cell, or 1 minus that
// while it is lit (1 unlit and 0 lit without a fade); light 0 for a lit or
// explored cell, else 1. Both 0 when the owner gives its vision.
int W3FogCellTest(int viewer, BYTE owner, const SW3EntityView& view);
void W3ReadFogValues(int viewer, BYTE owner, const SW3EntityView& view, float* fog, float* light);

class CW3Device;
class CW3Object;
class CResourceSource;
// Where the objects of a saved game are found again: the device whose
// object manager loads them, the game data's four fixed resource locations
// (codes 0 to 3), the test of a name the game data knows (null: its
// object-name list), and a loader that replaces the device's (tests).
struct SW3ObjectSource {
  CW3Device* pDevice = nullptr;
  CResourceSource* apLocations[4] = {};
  bool (*pfnKnownName)(const char* name) = nullptr;
  CW3Object* (*pfnLoad)(const char* name, BYTE first, DWORD loadFlags, BYTE second) = nullptr;
};
extern SW3ObjectSource g_W3ObjectSource;

// The game time (ms) and server frame the visual side reads: the game
// server's, 0 and -1 without one.
DWORD W3GameTime();
LONG W3ServerFrame();
// The "gfx_DisableDieFade" console variable (registered once, default "0").
void RegisterDieFadeVariable();
bool IsDieFadeDisabled();

class CW3Entity final : public _VElement {
 public:
  CW3Entity();
  ~CW3Entity() override;
  CW3Entity(const CW3Entity&) = delete;
  CW3Entity& operator=(const CW3Entity&) = delete;

  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CW3Entity)); }
  const char* GetClassName() const override { return "CW3Entity"; }

  // Binds a freshly allocated visual entity to a server entity with n views.
  void Attach(int viewCount, SEntity* entity, BYTE remembered);
  void Update(DWORD flags);
  void PlaceFromServer();
  void OnDeath();
  void CloneDetached(const CW3Entity& source);
  void PlayNamedAnimation(const char* name, LONG startTime);
  void StartBlink(LONG count);
  // Marks the entity as an order's target: one blink from the time given,
  // which makes it flash.
  void MarkTargeted(DWORD time);
  float GetBlink();
  void SetSelectedBy(int player);
  void ClearSelectedBy(int player);
  void AddSound() { ++m_nSounds; }
  void RemoveSound() { --m_nSounds; }
  LONG GetSoundCount() const { return m_nSounds; }
  // Colour red, green, blue bytes of the pulse (0xAARRGGBB), its amplitude
  // and period in ms.
  void ShowPulse(LONG triggerUid, DWORD colour, float amplitude, float period, bool hasColour);
  void StopPulse(LONG triggerUid);

  // Attachments. A new attachment is appended with the owner's view count
  // and current view selected.
  CW3EntityDummy* NewAttachment(CW3ObjectInstance* object, DWORD start, DWORD flags, const D3DXMATRIX* local = nullptr);
  void AttachEffect(CW3EntityDummy* attachment);
  // A timed attachment (flag 0x80); null without an object.
  CW3EntityDummy* AddEffect(CW3ObjectInstance* object, DWORD start, DWORD lifetime);
  CW3EntityDummy* AddIdleEffect(const SVisualSet& set, DWORD start);
  void StopIdleEffects();
  // Stops every attachment with one of the flags with a fade of its own
  // length, at most cap ms (0: no limit).
  void StopAttachments(DWORD flags, DWORD cap);
  void DropFinished();
  CW3EntityDummy* FindTriggerAttachment(DWORD uid) const;
  void StartAnimationEffects(const W3AnimEffectTable& table, LONG row, DWORD start, float speed);
  // From the type's slot table, or the given groups; returns the count
  // attached.
  int AttachRandomDecorations(const SEntity* entity, const std::vector<SSlotGroup>* groups = nullptr);
  // Damage stages, build and upgrade phases.
  LONG GetDamageStageCount() const;
  void EnterDamageStage(LONG stage, DWORD time, bool forced);
  void LeaveDamageStage(LONG stage);
  void EnterBuildPhase(LONG phase, DWORD time);
  void EnterUpgradePhase(LONG phase, DWORD time);
  // The damage stages from undamaged down to the stage of the entity's
  // hit points.
  void EnterDamageStagesOfHealth(DWORD time, bool forced);
  // Selects view index in every attachment.
  void SelectAttachmentViews();
  // The strip of the entity's track nodes on a level's world (null: on
  // every level), keyed by ms since BoreTime; null until the entity has
  // track nodes.
  CW3LineStrip* GetTrackStrip(const CWorldAttribute* world);
  // Frees the strip's points and makes room for that many.
  void StripReserve(UINT capacity);

  // Views.
  int GetViewCount() const { return static_cast<int>(m_Views.size()); }
  void InitialUpdate();
  void SelectView(BYTE index, BYTE player);
  SW3EntityView* GetView(BYTE index);
  void UpdateView(DWORD flags, int fog);
  void RefreshVisibility(int player, int fog, DWORD flags);
  bool MayBeDeleted() const;
  BYTE IsSeenInView(BYTE index);
  bool StampView(BYTE index);
  void MarkRemembered(int viewCount);
  void MergeView(BYTE a, BYTE b);

  // Place on the map (cells): the extent of the footprint (footprint
  // entities with a live server entity) or of the radius around the
  // centre; the overlap with a rectangle of cells; whether a corner of the
  // entity's box lies in the view region.
  SW3CellRect GetExtent() const;
  bool OverlapsRect(LONG left, LONG top, LONG right, LONG bottom) const;
  bool IsInViewRegion(const SW3ViewRegion& region) const;

  // The element's own record stays reachable beside the string-table form.
  using _VElement::Serialize;
  // The saved record; throws 0x80048005 on a cut record, 0x80048811 on
  // values the record cannot hold.
  void Serialize(CXxxMemStream& stream, W3StringTable& strings);

  // The server entity while its record is in the table (alive or dying),
  // or null.
  SEntity* GetServerEntity() const { return m_Id.GetRecord(); }
  bool IsRemembered() const { return (m_Flags & kW3Remembered) != 0; }
  bool IsDying() const { return (m_Flags & kW3Dying) != 0; }
  // The draw flags the entity passes read (kW3Draw*): the flags word itself.
  WORD GetDrawFlags() const { return m_Flags; }

  EntityId m_Id;
  WORD m_Flags = 0;
  DWORD m_DeathTime = 0;
  DWORD m_CorpseTime = 0;
  std::vector<SW3EntityView> m_Views;
  SW3EntityView* m_pView = nullptr;
  BYTE m_ViewPlayer = 0;
  BYTE m_ViewIndex = 0;
  // Attached effects and sub-objects (kept empty until attachments exist).
  _VElementChain m_Attachments;
  LONG m_iBlinkCount = 0;
  DWORD m_BlinkStart = 0;
  BYTE m_bSpare = 0;
  DWORD m_Colour = 0;
  // The chain this entity is linked into.
  _VElementChain* m_pList = nullptr;
  std::vector<DWORD> m_PhaseTimes;
  std::vector<DWORD> m_BuildTimes;
  LONG m_ProduceTime = -1;
  BYTE m_bProduceEnded = 1;
  LONG m_NamedAnimStart = -1;
  std::string m_NamedAnim;
  // The object of the named animation with its animation index.
  CW3ObjectInstance m_NamedInstance{};
  // Finished idle runs since the idle variation was last picked.
  BYTE m_IdleLoops = 0;
  // The animation bookkeeping of a server entity without OnWorld data.
  BYTE m_AnimBytes[6] = {};
  DWORD m_TypeFlags = 0;
  DWORD m_BoreTime = 0;
  BYTE m_bAnimEffects = 0;
  LONG m_iPulseUid = 0;
  float m_PulseColour[3] = {0.0f, 0.0f, 0.0f};
  WORD m_SelectedBy = 0;
  LONG m_nSounds = 0;
  LONG m_iDamageStage = -1;
  const void* m_Self = nullptr;
  EntityId m_MapId;
  Vec3 m_Pos{0.0f, 0.0f, 0.0f};
  Vec3 m_Centre{0.0f, 0.0f, 0.0f};
  Vec3 m_Scale{0.0f, 0.0f, 0.0f};
  Vec3 m_Dir{0.0f, 0.0f, 0.0f};
  Vec3 m_Up{0.0f, 0.0f, 0.0f};
  D3DXMATRIX m_World;
  float m_fYaw = 0.0f;
  float m_fRadius = 0.0f;
  BYTE m_nUpgradePhases = 0;
  const SBuildPhase* m_pUpgradeSet = nullptr;
  CW3LineStrip* m_pTrack = nullptr;
  DWORD m_WalkStamp = 0;
  DWORD m_FreeStart = 0;
  float m_fFreeSpeed = 0.0f;
  // The objects the views' animations were loaded with when the entity was
  // read from a saved game; given back when the entity goes.
  W3ObjectUses m_ObjectUses;

 private:
  void Decay(SW3EntityView& view, const DieShell* shell);
  void CrossFade(SW3EntityView& view, CW3ObjectInstance* before, bool stateChanged);
  void DeathFade(SW3EntityView& view, const SEntity* entity);
};

// The entity's colour: the owner's display colour (its colour index is
// not yet mapped to the game data's colour records).
DWORD W3EntityColour(const SEntity* entity);
// The pose vectors of an entity (unit length): forward and up from its
// ground direction and pitch.
void W3EntityForward(const SEntity* entity, Vec3* forward, Vec3* up);
