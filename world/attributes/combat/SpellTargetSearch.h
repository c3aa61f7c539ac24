// The search by which spells and their actions choose the entities they act
// on: a target criteria (whom to hit), an area kind (the focus entity alone, a
// circle, one world, every entity), an optional oriented box and angular
// sector, and a filter on life, terrain, garrison, immunity to the spell's
// damage kind and the relation between the caster's owner and the entity's
// owner. The passing entities are handed out one by one.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/math/Vectors.h"

struct SActionContext;
struct SEntity;
struct SQueryMarkBuffer;
struct SWorld;

// Area kinds.
inline constexpr BYTE kSpellAreaFocus = 1;
inline constexpr BYTE kSpellAreaCircle = 2;
inline constexpr BYTE kSpellAreaWorld = 3;
inline constexpr BYTE kSpellAreaAll = 4;

// Filter flags.
inline constexpr DWORD kSpellTargetDead = 0x0001;
inline constexpr DWORD kSpellTargetNotFocus = 0x0002;
inline constexpr DWORD kSpellTargetMarkerType = 0x0004;
inline constexpr DWORD kSpellTargetTerrain0 = 0x0008;
inline constexpr DWORD kSpellTargetTerrain1 = 0x0010;
inline constexpr DWORD kSpellTargetFocusAlways = 0x0100;
inline constexpr DWORD kSpellTargetOwner12 = 0x0400;
inline constexpr DWORD kSpellTargetOwner13 = 0x0800;
inline constexpr DWORD kSpellTargetRelation1 = 0x1000;
inline constexpr DWORD kSpellTargetGarrisoned = 0x2000;
inline constexpr DWORD kSpellTargetNoExtraBit3 = 0x4000;
// The whole flags word equal to this: immunity reads the type's own entry.
inline constexpr DWORD kSpellTargetOwnPointOnly = 0x8000;
// The unique id of the type that flag 0x0004 lets through.
inline constexpr DWORD kSpellTargetMarkerTypeUniqueId = 14539648;
// A resistance factor at most this makes an entity immune.
inline constexpr float kSpellImmuneFactor = 0.001f;

// Whom to hit; comes with the spell's definition (20 bytes).
struct SpellTargetSpec {
  DWORD dwDamageKind;
  DWORD dwKindWord;
  DWORD dwFlags;
  float fRadius;
  BYTE bAreaKind;
  // 0 any, 1 enemies (relation 2), 2 relation 0, 3 relation 1, 4 same owner.
  BYTE bRelationMode;
  BYTE abSpare[2];
};
static_assert(sizeof(SpellTargetSpec) == 20);

// A further test of the spell's own.
class ISpellTargetCallback {
 public:
  virtual ~ISpellTargetCallback() = default;
  virtual bool Accept(SEntity* caster, SEntity* entity) = 0;
};

// The entities that the spell code marked as excluded (none by default).
extern SQueryMarkBuffer* g_pSpellTargetExclusion;

// The relation of a player towards another (0 allied, 1 neutral, 2 enemy),
// as the game keeps it (the world areas' relation source).
LONG SpellTargetRelation(BYTE player, BYTE other);

struct SpellTargetFilter {
  // The entity passes the criteria's filter for the caster C and the focus F.
  static bool Accept(const SpellTargetSpec& criteria, SEntity* caster, SEntity* focus, SEntity* entity,
                     ISpellTargetCallback* callback);
};

class CSpellTargetSearch {
 public:
  CSpellTargetSearch() = default;
  CSpellTargetSearch(const CSpellTargetSearch&) = delete;
  CSpellTargetSearch& operator=(const CSpellTargetSearch&) = delete;
  ~CSpellTargetSearch() { End(); }

  // Copies the criteria and starts by area kind: a circle of the criteria's radius
  // around the centre in the world (around the focus without a world); the
  // entities of one world placement (the focus's without one); all
  // entities; or the focus alone. The box (half extents a and b, both non-
  // zero) and the sector (minimum and maximum angle differ) are measured
  // from the circle's centre and tested for a circle search only; a box
  // without a caster is not tested either.
  void Start(const SpellTargetSpec& criteria, ISpellTargetCallback* callback, SWorld* world, void* worldPlace,
             const Vec3& centre, SEntity* caster, SEntity* focus, float minAngle, float maxAngle, float refAngle,
             float boxA, float boxB);
  // Start around the context's target (the focus) with its source as the
  // caster, in no given world.
  void StartFromContext(const SpellTargetSpec& criteria, ISpellTargetCallback* callback, const SActionContext* context,
                        float minAngle, float maxAngle, float refAngle, float boxA, float boxB);
  // The next entity that passes; null at the end.
  SEntity* Next();
  // Ends the circle query.
  void End();
  bool TestEntity(SEntity* entity);

  const SpellTargetSpec& GetCriteria() const { return m_Criteria; }
  // The distance the circle query stored for the entity it yielded last.
  float GetSelectionDistance() const { return m_Query.fDistance; }
  // The circle query passes over the entity for the rest of the search.
  void MarkSelected(SEntity* entity) {
    if (m_bQueryOpen != 0 && entity != nullptr) m_Query.AddFound(entity);
  }

 private:
  bool TestBox(const SEntity* entity) const;
  bool TestSector(const SEntity* entity) const;

  SEntityIterator m_Iterator{nullptr};
  SpellTargetSpec m_Criteria{};
  SEntity* m_pCaster = nullptr;
  SEntity* m_pFocus = nullptr;
  BYTE m_bDone = 0;
  BYTE m_bQueryOpen = 0;
  float m_fMinAngle = 0.0f;
  float m_fMaxAngle = 0.0f;
  float m_fRefAngle = 0.0f;
  ISpellTargetCallback* m_pCallback = nullptr;
  float m_fBoxA = 0.0f;
  float m_fBoxB = 0.0f;
  CEntityRangeQuery m_Query;
};
