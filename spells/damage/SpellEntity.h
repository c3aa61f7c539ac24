// The spells that act on a selection of entities: CSpellEntity selects the
// entities around its target by an area filter and runs its chain on each
// (an inner chain for those nearer than the inner radius), and the spells
// derived from it replace its three selection hooks. Also the elements that
// act over an area through it or beside it: the pulsed tempest, the
// summoning of entities that leave after their lifetime, and the quake.
#pragma once

#include "core/objects/XxxObjectIdTable.h"
#include "spells/context/SpellBases.h"
#include "world/attributes/combat/SpellTargetSearch.h"

class CXxxObjectIdTable;

inline constexpr const char* kSpellEntityClass = "CSpellEntity";
// The saved image after the class id, before the two chains: handle id,
// filter, five words.
inline constexpr unsigned kSpellEntityFixedSize = 4 + 20 + 20;
// The image of a summon after the class id: the three base words, the
// type key, the count and the lifetime.
inline constexpr unsigned kSummonEntityRecordSize = 12 + 8 + 4 + 4;
// The item that ends a summoned entity's life.
inline constexpr DWORD kTimedLifeItemUniqueId = 260800220;
// The runs after which a quake ends its carrier.
inline constexpr DWORD kEarthQuakeRuns = 150;
// The mark of a saved quake's stand-in chain (the high 16 bits of its kind).
inline constexpr DWORD kQuakeStandInMark = 0x51450000u;

// The list that CollectTargets fills (the caller's array of entities, its
// count and its room).
struct SActionEntityList;

class CSpellEntity : public CSpell {
 public:
  // Area mode, relation, radius, damage type, outer chain (an element is
  // wrapped into a chain; taken over), filter flags, count limit.
  CSpellEntity(BYTE areaMode, BYTE relation, float radius, const SActionRef& damageType, _TgActElement* outer,
               DWORD flags, DWORD countLimit);
  // An element being loaded: empty, without a handle.
  struct Loaded {};
  explicit CSpellEntity(Loaded);
  // The same filter, limit, inner radius and rectangle, clones of both
  // chains and a handle of its own.
  CSpellEntity(const CSpellEntity& other);
  CSpellEntity& operator=(const CSpellEntity&) = delete;
  ~CSpellEntity() override;

  XXX_DECLARE_VIRTUAL_STRUCT(CSpellEntity, kSpellEntityClass)
  const char* GetClassName() const override { return kSpellEntityClass; }

  // One cast: every entity the selection yields and AcceptEntity takes
  // gets the outer chain (the inner one when nearer than the inner radius),
  // up to the count limit; an estimate counts once when any would.
  void Apply(SActionContext* pContext) override;
  void CollectInfo(void* pInfo) override;
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;
  // pQuery is an SActionEntityList.
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  // The filter with the outer chain as the per-entity test.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  SActionElementList* AddToList(SActionElementList* pList) override;
  _TgActElement* FindByName(const char* pszName) override;
  _TgActElement** GetElementParam(int index) override;

  // The hooks of the derived spells (true, nothing, true here).
  virtual bool BeginSelection(SActionContext* pContext);
  virtual void EndSelection(SActionContext* pContext);
  virtual bool AcceptEntity(SActionContext* pContext, SEntity* pEntity);
  // While a cast of area mode 2 runs: the selection passes over the entity
  // for the rest of the cast.
  void MarkSelected(SEntity* pEntity);

  // Class id, handle id, the 20-byte filter, the reserved value, the count
  // limit, the inner radius, the two rectangle half-extents, then the outer
  // and the inner chain (action-chain pointer form).
  void Serialize(CXxxMemStream& stream) override;
  // A record that ends early throws 0x80048005 and makes nothing; an id the
  // object-id table cannot take again gives a new handle.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Whether the handle was valid and is no longer (released while a cast
  // ran).
  bool IsHandleStale() const;
  const CXxxObjectHandle& GetHandle() const { return m_Handle; }

  CXxxObjectHandle m_Handle;
  SEntity* m_pCurrentTarget = nullptr;
  SEntity* m_pCurrentCaster = nullptr;
  CSpellTargetSearch* m_pSelection = nullptr;
  _TgActionChain* m_pChain = nullptr;
  SpellTargetSpec m_Filter{};
  DWORD m_dwReserved = 0;
  DWORD m_dwCountLimit = 0;
  float m_fRectA = 0.0f;
  float m_fRectB = 0.0f;
  _TgActionChain* m_pInnerChain = nullptr;
  float m_fInnerRadius = 0.0f;

 protected:
  // Registers in the game server's object-id table (the wanted id when it
  // is free); nothing without a table.
  void TakeHandle(DWORD wantedId);
  void ReleaseHandle();
  // The chain an entity at that selection distance gets.
  _TgActionChain* ChooseChain(float distance) const;

 private:
  CXxxObjectIdTable* m_pIdTable = nullptr;
  DWORD m_dwIdTableSerial = 0;
};

// A tempest of pulses: a CSpellEntity over every owner in its radius whose
// outer chain deals the total damage spread over the pulses. It acts only
// through CollectTargets; saved, it is a plain CSpellEntity.
class _TAE_AncientTempest : public CSpellEntity {
 public:
  _TAE_AncientTempest(float radius, float totalDamage, float interval, float duration, const SActionRef& damageType);
  _TAE_AncientTempest(const _TAE_AncientTempest& other) = default;

  DWORD CopyTo(void* destination) const override {
    new (destination) _TAE_AncientTempest(*this);
    return static_cast<DWORD>(sizeof(_TAE_AncientTempest));
  }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(_TAE_AncientTempest)); }
  // A tempest is not copied.
  _VirtualStruct* Clone() const override { return nullptr; }
  const char* GetClassName() const override { return "_TAE_AncientTempest()"; }
  DWORD Execute(SActionContext*) override { return 0; }

  // duration / interval rounded up; 1 for an interval of 0 or less.
  static DWORD PulseCount(float duration, float interval);

  DWORD m_dwValue1 = 0;
  DWORD m_dwPulseCount = 0;
  DWORD m_dwValue2 = 0;
};

class CSpell_SummonEntity : public CSpell {
 public:
  CSpell_SummonEntity(const SActionRef& type, DWORD count, float lifetime)
      : Type(type), dwCount(count), fLifetime(lifetime) {}
  CSpell_SummonEntity(const CSpell_SummonEntity& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_SummonEntity, "CSpell_SummonEntity")
  const char* GetClassName() const override { return "CSpell_SummonEntity"; }

  // Up to count entities of the type for the caster's owner, each at the
  // next free cell of the spreading search around the target, each with
  // the timed-life item of the lifetime. An estimate counts when a cell is
  // found.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Lifetime seconds as the timed-life item's milliseconds.
  static DWORD LifetimeMs(float seconds);

  SActionRef Type;
  DWORD dwCount;
  float fLifetime;
};

class _TAE_EarthQuake : public _TgActElement {
 public:
  _TAE_EarthQuake();
  _TAE_EarthQuake(const _TAE_EarthQuake& other);
  ~_TAE_EarthQuake() override;
  XXX_DECLARE_VIRTUAL_STRUCT(_TAE_EarthQuake, "_TgActElement")
  const char* GetClassName() const override { return "_TAE_EarthQuake()"; }

  // Shakes the cells of the caster's shape around the target: standing
  // ground units at half their hit points or more get the unit chain,
  // buildings at a fifth or more the building chain; the 150th run ends the
  // carrier (the context's target).
  DWORD Execute(SActionContext* pContext) override;
  // The fixed class table has no name for the quake: it saves as a
  // stand-in chain (kQuakeStandInMark with the run count, at most 65,535,
  // in its kind; the unit chain and the building chain as its children),
  // which LoadStandIn turns back into a quake.
  void Serialize(CXxxMemStream& stream) override;
  // A quake with the run count and the stand-in's children as its chains
  // (first the unit chain, then the building chain); null, which fails the
  // load, for a stand-in of more than two children.
  static _TgActElement* LoadStandIn(_TgActionChain& chain, DWORD dwRuns);

  DWORD m_dwRuns = 0;
  _TgActElement* m_pUnitChain = nullptr;
  _TgActElement* m_pBuildingChain = nullptr;
};

// A building chain built by the rows: CSpellEntity with the given outer
// chain in a new chain (row 10099's arguments).
_TgActionChain* BuildSpellEntity(BYTE areaMode, BYTE relation, float radius, const SActionRef& damageType,
                                 _TgActElement* outer, DWORD flags, DWORD countLimit);

// Installs the builders of the rows 10061, 10088, 10091, 10093, 10099,
// 10104, 10108 and 10113.
void XxxRegisterSpellEntities();
