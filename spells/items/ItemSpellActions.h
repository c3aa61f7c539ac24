// The spell actions that give, take, stack, move or consume items: an
// infestation that takes the caster's life, stone form switched on and off,
// corrosion that stacks up to a limit, the return from a shape-shift, a
// grasp that holds a unit in the caster's grip, an effect stolen from one
// side for the other, a resource gift and a cursed tree that turns into a
// creature.
//
// Saved: CSpellAction_CurseTree as its class id, its 48-byte image after the
// type pointer (base words, chain pointer and visual-set words written as
// 0; the creature type and the lifetime at their places), its chain in the
// chain-pointer form and its visual set; the others as their class id and
// their image after the type pointer (the three base words written as 0,
// then the fields at 32-bit widths).
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"

// Result flags of an infestation that killed its caster: the chain stops.
inline constexpr DWORD kInfestResultFlags = 0x200;
// Below this impression a target is not infested; at or below the second a
// corrosion does not reach it.
inline constexpr float kInfestImpressionFloor = 0.01f;
inline constexpr float kCorrosionImpressionFloor = 0.001f;
// The grasp flag bits.
inline constexpr DWORD kGraspSizeClass0 = 0x01;
inline constexpr DWORD kGraspSizeClass1 = 0x02;
inline constexpr DWORD kGraspSizeClass2 = 0x04;
inline constexpr DWORD kGraspAir = 0x08;
inline constexpr DWORD kGraspGround = 0x10;
inline constexpr DWORD kGraspStrongLock = 0x20;
// The flags the definitions give every grasp.
inline constexpr DWORD kGraspDefaultFlags = 49;
// The locks the grasp puts on the grasping entity.
inline constexpr DWORD kGraspHolderLock = 776;
inline constexpr DWORD kGraspHolderStrongLock = 808;
// Bit 0 of a type's grasp flags: no damage while it is held.
inline constexpr BYTE kGraspTypeNoDamage = 0x01;
// The element of the grasp item that holds the grip.
inline constexpr const char* kGraspedElementName = "CToggleSpellAction_Grasped";
// The trigger flags of stealable effects: 0x1000 moves from a friend of the
// caster to an enemy, 0x800 from an enemy to a friend.
inline constexpr DWORD kStealFromFriend = 0x1000;
inline constexpr DWORD kStealFromEnemy = 0x800;
// The reason of a resource gift.
inline constexpr DWORD kGiveResourceReason = 10;
// The resource kind of a tree that can be cursed.
inline constexpr LONG kCurseTreeResourceKind = 1;
// The creation kind of the cursed tree's creature.
inline constexpr unsigned char kCurseTreeCreateKind = 7;
inline constexpr DWORD kCurseTreeImageBytes = 48;
// The free-place search of a flier that turns back into a ground type.
inline constexpr float kShapeShiftBackFreeDistance = 10.0f;

class CSpellAction_Infest : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 36;
  CSpellAction_Infest() = default;
  CSpellAction_Infest(const SDamageTypeRef& damage, const SEntityTypeKey& friendly, const SEntityTypeKey& enemy)
      : m_DamageType(damage), m_FriendlyItem(friendly), m_EnemyItem(enemy) {}
  CSpellAction_Infest(const CSpellAction_Infest& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Infest, "CSpellAction_Infest")
  const char* GetClassName() const override { return "CSpellAction_Infest"; }
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SDamageTypeRef m_DamageType;
  SEntityTypeKey m_FriendlyItem;
  SEntityTypeKey m_EnemyItem;
};

class CSpellAction_ToggleStoneForm : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 8;
  CSpellAction_ToggleStoneForm() = default;
  explicit CSpellAction_ToggleStoneForm(const SEntityTypeKey& item) : m_StoneItem(item) {}
  CSpellAction_ToggleStoneForm(const CSpellAction_ToggleStoneForm& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ToggleStoneForm, "CSpellAction_ToggleStoneForm")
  const char* GetClassName() const override { return "CSpellAction_ToggleStoneForm"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // Carrying out only: a living target loses the stone-form item it carries
  // or gets it (global table, itself as the source).
  void Apply(SActionContext* pContext) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  SEntityTypeKey m_StoneItem;
};

class CSpellAction_CorrosiveBreath : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 32;
  CSpellAction_CorrosiveBreath() = default;
  CSpellAction_CorrosiveBreath(const SDamageTypeRef& damage, const SEntityTypeKey& item, LONG limit)
      : m_DamageType(damage), m_Item(item), m_iStackLimit(limit) {}
  CSpellAction_CorrosiveBreath(const CSpellAction_CorrosiveBreath& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_CorrosiveBreath, "CSpellAction_CorrosiveBreath")
  const char* GetClassName() const override { return "CSpellAction_CorrosiveBreath"; }
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SDamageTypeRef m_DamageType;
  SEntityTypeKey m_Item;
  LONG m_iStackLimit = 0;
};

class CSpellAction_ClientShapeShiftBack : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 20;
  CSpellAction_ClientShapeShiftBack() = default;
  explicit CSpellAction_ClientShapeShiftBack(const SEntityTypeKey& item) : m_ShiftItem(item) {}
  CSpellAction_ClientShapeShiftBack(const CSpellAction_ClientShapeShiftBack& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ClientShapeShiftBack, "CSpellAction_ClientShapeShiftBack")
  const char* GetClassName() const override { return "CSpellAction_ClientShapeShiftBack"; }
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SEntityTypeKey m_ShiftItem;
};

class CSpellAction_Grasp : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 24;
  CSpellAction_Grasp() = default;
  CSpellAction_Grasp(const SEntityTypeKey& item, DWORD flags) : m_GraspItem(item), m_dwGraspFlags(flags) {}
  CSpellAction_Grasp(const CSpellAction_Grasp& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Grasp, "CSpellAction_Grasp")
  const char* GetClassName() const override { return "CSpellAction_Grasp"; }
  // A target with Move data, alive, not immune to damage type 0, of a layer
  // and size class the flags allow and without the grasp item.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SEntityTypeKey m_GraspItem;
  DWORD m_dwGraspFlags = 0;
};

class CSpellAction_SpellSteal : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 20;
  // The first argument is not used: the field is always 1.
  explicit CSpellAction_SpellSteal(DWORD = 1, float radius = 0.0f) : m_fRadius(radius) {}
  CSpellAction_SpellSteal(const CSpellAction_SpellSteal& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_SpellSteal, "CSpellAction_SpellSteal")
  const char* GetClassName() const override { return "CSpellAction_SpellSteal"; }
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwDetachFirst = 1;
  float m_fRadius;
};

class CSpellAction_GiveResource : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 28;
  // The third amount is always 0.
  CSpellAction_GiveResource(float first = 0.0f, float second = 0.0f, float fourth = 0.0f)
      : m_afAmounts{first, second, 0.0f, fourth} {}
  CSpellAction_GiveResource(const CSpellAction_GiveResource& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_GiveResource, "CSpellAction_GiveResource")
  const char* GetClassName() const override { return "CSpellAction_GiveResource"; }
  // Carrying out only: the caster's owner gets the amounts (reason 10).
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_afAmounts[4];
};

class CSpellAction_CurseTree : public CSpellAction {
 public:
  CSpellAction_CurseTree() = default;
  CSpellAction_CurseTree(const SEntityTypeKey& creature, float lifetime) : m_Creature(creature), m_fLifetime(lifetime) {}
  CSpellAction_CurseTree(const CSpellAction_CurseTree& other);
  CSpellAction_CurseTree& operator=(const CSpellAction_CurseTree&) = delete;
  ~CSpellAction_CurseTree() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_CurseTree, "CSpellAction_CurseTree")
  const char* GetClassName() const override { return "CSpellAction_CurseTree"; }
  // A tree holding resource kind 1 and a non-zero amount.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  // The tree dies and the creature of the caster's owner takes its place,
  // with a timed life of the lifetime (milliseconds, fraction dropped).
  void Apply(SActionContext* pContext) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _TgActionChain* m_pChain = nullptr;
  SVisualSet m_vsEffect;
  SEntityTypeKey m_Creature;
  float m_fLifetime = 0.0f;
};

// The impression (third damage value) of the entity for the damage type;
// 0 without damage values.
float GetDamageImpression(const SEntity* entity, DWORD damageType);

void XxxRegisterItemSpellActionBuilders();
