// The spell actions whose whole effect is damage or death: the kill of the
// target or the caster, a share of the hit points, the death at the touch of
// another player's unit, the demolition of a building with a part of its
// costs given back, and the life link, over which linked units share their
// hit points and die together.
//
// Saved: Kill, PercentDamage, DieOnTouch and Demolition as their class id
// and their image after the type pointer (the three base words written as
// 0, then the fields: 16, 16, 16 and 16 bytes after the class id); the life
// link as its class id, its share byte and its entity list (a count and
// 8-byte entity ids).
#pragma once

#include "spells/context/SpellBases.h"
#include "world/entities/EntityList.h"

inline constexpr unsigned kKillRecordSize = 16;
inline constexpr unsigned kPercentDamageRecordSize = 16;
inline constexpr unsigned kDieOnTouchRecordSize = 16;
inline constexpr unsigned kDemolitionRecordSize = 16;
// The refund fraction of a demolition defined with 0.
inline constexpr float kDemolitionDefaultFraction = 0.5f;
// The death flags of a kill by a share of the hit points.
inline constexpr DWORD kPercentDamageDeathFlags = 8;
// The reason of the refund of a demolition.
inline constexpr DWORD kDemolitionRefundReason = 4;
// The owners that never set off a death at the touch.
inline constexpr BYTE kNeutralHostileOwner = 12;
inline constexpr BYTE kNeutralPassiveOwner = 13;
// The item type whose chain holds the life links.
inline constexpr DWORD kLifeLinkItemUniqueId = 167230124;

// The number of entities an entity is linked with (0: not linked). Kept by
// the game for the running game.
DWORD GetLifeLinkCount(const SEntity* entity);
void SetLifeLinkCount(const SEntity* entity, DWORD count);
// Forgets every link count (a new game).
void ResetLifeLinkCounts();

class CSpellAction_Kill : public CSpellAction {
 public:
  explicit CSpellAction_Kill(DWORD killCaster = 0) : dwKillCaster(killCaster) {}
  CSpellAction_Kill(const CSpellAction_Kill& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Kill, "CSpellAction_Kill")
  const char* GetClassName() const override { return "CSpellAction_Kill"; }

  // Estimating: counts. Carrying out: kills the caster (kill caster set)
  // or the target entity, the caster as killer.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD dwKillCaster;
};

class CSpellAction_PercentDamage : public CSpellAction {
 public:
  explicit CSpellAction_PercentDamage(float percent = 0.0f, bool ofMaximum = false)
      : fPercent(percent), bOfMaximum(ofMaximum ? 1 : 0) {}
  CSpellAction_PercentDamage(const CSpellAction_PercentDamage& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_PercentDamage, "CSpellAction_PercentDamage")
  const char* GetClassName() const override { return "CSpellAction_PercentDamage"; }

  // Estimating: counts. Carrying out: the target loses the percentage of
  // its maximum (of maximum set) or present hit points and dies (flags 8)
  // below 1.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fPercent;
  BYTE bOfMaximum;
};

class CSpellAction_DieOnTouch : public CSpellAction {
 public:
  explicit CSpellAction_DieOnTouch(float radius = 0.0f) : fRadius(radius) {}
  CSpellAction_DieOnTouch(const CSpellAction_DieOnTouch& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_DieOnTouch, "CSpellAction_DieOnTouch")
  const char* GetClassName() const override { return "CSpellAction_DieOnTouch"; }

  // Carrying out on a living target: the first unit (kind 1) within the
  // radius (plus half the target's size) whose owner is neither 12 nor 13
  // kills the target.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fRadius;
};

class CSpellAction_Demolition : public CSpellAction {
 public:
  explicit CSpellAction_Demolition(float fraction = kDemolitionDefaultFraction) : fFraction(fraction) {}
  CSpellAction_Demolition(const CSpellAction_Demolition& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Demolition, "CSpellAction_Demolition")
  const char* GetClassName() const override { return "CSpellAction_Demolition"; }

  // On a living target. Estimating: counts. Carrying out: a target with
  // OnBuild data gives its owner the fraction of its type's four building
  // costs (reason 4); then it dies, without a killer.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fFraction;
};

class CSpellAction_LifeLink : public CSpellAction {
 public:
  // Takes the valid entities of the list; with share, divides each one's
  // hit points and maximum by their number and sets their link counts.
  CSpellAction_LifeLink(const CEntityList* linked, bool share);
  CSpellAction_LifeLink(const CSpellAction_LifeLink& other);
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_LifeLink, "CSpellAction_LifeLink")
  const char* GetClassName() const override { return "CSpellAction_LifeLink"; }

  // A linked entity that is gone or dying (other than the caster) kills the
  // caster; otherwise, with share, the linked entities take the mean of
  // their hit points (the caster dies when their sum is below 1).
  void Apply(SActionContext* pContext) override;
  // Nothing, but in a loaded game: a saved entity takes its maximum from
  // its type again, so the element with the share divides the linked
  // entities' hit points and maximum by their number once more, and sets
  // their link counts (which the save does not keep).
  void SwitchOn(SEntity* pEntity) override;
  // The entity's link count goes back to 0.
  void SwitchOff(SEntity* pEntity) override;
  void Serialize(CXxxMemStream& stream) override;
  // A short record throws the stream's 0x80048005.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  CEntityList m_Linked{"CSpellAction_LifeLink"};
  CEntityListNode* m_pCurrent = nullptr;
  BYTE m_bShare = 0;

 private:
  // Divides each linked entity's hit points and maximum by their number
  // and sets its link count.
  void ShareAmongLinked();
};

// The life-link chain of one entity of a linked group: a chain holding one
// CSpellAction_LifeLink over the list (share only for the first entity).
_TgActionChain* BuildLifeLinkChain(const CEntityList* linked, bool first);

// Installs the builders of the rows of these actions (10216, 10223, 10234,
// 10237, 10238).
void XxxRegisterDeathActions();
