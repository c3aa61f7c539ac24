// Three spells that act on an area by rules of their own: the meteor shower
// drops meteors around its target at a rate that rises, holds and falls over
// its own clock; the ogre blast strikes every enemy in a sector in front of
// its caster; the guardian rune waits for an enemy and then turns into three
// linked guardian stones.
//
// Saved after the class id:
// - CSpellMeteorShower: its image (kMeteorShowerImageBytes: the three base
//   words as 0, the seven floats, the meteor type key, the start time, the
//   next drop), clock included.
// - CSpellOgreBumm: Low, High, Range, the damage type key, the filter flags,
//   the limit, the caster type key, then the chain.
// - CSpellGuardianRune: its 52-byte image (base words, chain and visual set
//   words as 0, then the stone type key, the range and the duration),
//   the element parameter (chain form), then the visual set.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBases.h"

class CEntityList;
struct SEntity;

inline constexpr DWORD kMeteorShowerImageBytes = 56;
inline constexpr DWORD kGuardianRuneImageBytes = 52;
// The rune's image before the stone type: base words, the element
// parameter's word and the visual set's 20 bytes.
inline constexpr DWORD kGuardianRuneZeroBytes = 36;
// The most meteors one run of a shower drops.
inline constexpr DWORD kMeteorShowerRunLimit = 1000;
// The creation kind of a meteor.
inline constexpr BYTE kMeteorCreateKind = 5;
// The caster type that counts as an ogre.
inline constexpr DWORD kOgreTypeUniqueId = 65;
// The filter bit the blast adds to its flags.
inline constexpr DWORD kOgreBummFlagBit = 0x100;
// The trigger kind of the units an ogre's target collection passes over.
inline constexpr DWORD kOgreBummSkippedTriggerKind = 10;
// The rune: what it sets when it fires, where its stones stand and how they
// are made.
inline constexpr DWORD kGuardianRuneFiredFlag = 0x1000;
inline constexpr float kGuardianStoneDistance = 1.42f;
inline constexpr BYTE kGuardianStoneCreateKind = 7;

class CSpellMeteorShower : public CSpell {
 public:
  CSpellMeteorShower() = default;
  CSpellMeteorShower(const CSpellMeteorShower& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellMeteorShower, "CSpellMeteorShower")
  const char* GetClassName() const override { return "CSpellMeteorShower"; }

  // Starts the clock at the first run; then drops as many meteors as the
  // rate allowed since the previous run (at most kMeteorShowerRunLimit in
  // one run). Once the rate is not above 0 or not a finite number, or the
  // next drop is not a finite number, the shower is over: the next drop
  // becomes infinite and no meteor falls any more.
  void Apply(SActionContext* pContext) override;
  bool CanApply(SEntity*, SEntity*) override { return true; }
  // Meteors a second at t milliseconds after the start.
  float RateAt(float t) const;
  bool IsOver() const;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_fStartRate = 0.0f;
  float m_fRampUp = 0.0f;
  float m_fFullRate = 0.0f;
  float m_fHold = 0.0f;
  float m_fEndRate = 0.0f;
  float m_fRampDown = 0.0f;
  float m_fSpread = 0.0f;
  SEntityTypeKey m_Meteor;
  DWORD m_dwStartTime = 0;
  float m_fNextDrop = 0.0f;
};

class CSpellOgreBumm : public CSpell {
 public:
  CSpellOgreBumm() = default;
  CSpellOgreBumm(const CSpellOgreBumm& other);
  CSpellOgreBumm& operator=(const CSpellOgreBumm&) = delete;
  ~CSpellOgreBumm() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellOgreBumm, "CSpellOgreBumm")
  const char* GetClassName() const override { return "CSpellOgreBumm"; }

  // Runs the chain on every enemy in the sector in front of a caster of the
  // caster type (nearest first, up to the limit); an ogre passes over
  // buildings and only counts in an evaluating run.
  void Apply(SActionContext* pContext) override;
  void CollectInfo(void* pInfo) override;
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;
  // pQuery is an SActionEntityList; the sector faces from the position to
  // the target.
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  bool CanApply(SEntity*, SEntity*) override { return true; }
  SActionElementList* AddToList(SActionElementList* pList) override;
  _TgActElement* FindByName(const char* pszName) override;
  _TgActElement** GetElementParam(int index) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_fLow = 0.0f;
  float m_fHigh = 0.0f;
  float m_fRange = 0.0f;
  DWORD m_dwSpare = 0;
  DWORD m_dwFlags = 0;
  DWORD m_dwLimit = 0;
  SEntityTypeKey m_DamageType;
  _TgActionChain* m_pChain = nullptr;
  SEntityTypeKey m_CasterType;
};

class CSpellGuardianRune : public CSpell {
 public:
  CSpellGuardianRune() = default;
  CSpellGuardianRune(const CSpellGuardianRune& other);
  CSpellGuardianRune& operator=(const CSpellGuardianRune&) = delete;
  ~CSpellGuardianRune() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellGuardianRune, "CSpellGuardianRune")
  const char* GetClassName() const override { return "CSpellGuardianRune"; }

  // When an enemy is within the rune's half size plus the range, the rune
  // (the caster) is removed and three linked stones stand around it.
  void Apply(SActionContext* pContext) override;
  bool CanApply(SEntity*, SEntity*) override { return true; }
  _TgActElement** GetElementParam(int index) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Seconds as the stones' lifetime: x 1000, truncated toward zero.
  static LONG DurationMs(float seconds);

  _TgActionChain* m_pParam = nullptr;
  SVisualSet m_vsVisual;
  SEntityTypeKey m_Stone;
  float m_fRange = 0.0f;
  LONG m_lDuration = 0;
};

// Gives every listed entity the life-link item, whose chain holds one
// life-link action over the list (sharing only for the first entity).
void LinkEntities(const CEntityList* list);

void XxxRegisterAreaRuleSpellBuilders();
