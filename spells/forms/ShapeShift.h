// Shape shifting: an entity takes another entity type for a while. The
// shifted entity carries the shape-shift item, whose chain holds the
// element that remembers the old form and morphs the entity back when the
// item ends.
//
// Saved forms after the class id: CSpellAction_ShapeShift its 84-byte image
// after the type pointer (the base words, the chain word and the two visual
// sets' places written as 0, then the three type keys and the duration),
// its owned chain (SerializeTgActionChainPtr) and its two visual sets;
// CSpellAction_ShapeShiftBack its 52-byte image (base words, chain word and
// the visual set's place as 0, the old form, the item key), its chain and
// its visual set.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"

struct SActionTextParam;

// An entity type named by its index and unique id.
struct SShiftTypeKey {
  DWORD dwIndex = 0;
  DWORD dwUniqueId = 0;
};

// The form whose shifts ask the owners' player test and keep the old form's
// headroom.
inline constexpr DWORD kShiftSpecialFormUid = 14643888;
// The caster type whose shifted entity is marked for its death.
inline constexpr DWORD kShiftMarkingCasterUid = 75880018;
// The type whose weapons a shifted entity gets.
inline constexpr DWORD kShiftWeaponSourceUid = 17609168;
// The flags of the enemy item's trigger, and the share of the duration it
// loses (never below the floor).
inline constexpr DWORD kShiftEnemyItemFlags = 0x60;
inline constexpr DWORD kShiftEnemyItemCut = 100;
inline constexpr DWORD kShiftEnemyItemFloor = 100;
// The entity flag that, with the marking caster, refuses a shift.
inline constexpr DWORD kShiftRefusedEntityFlag = 4;

class CSpellAction_ShapeShift : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 84;
  CSpellAction_ShapeShift() = default;
  // The item, the enemy item, the duration, the form (an empty key: the
  // caster takes the target's form) and the two visual texts (null: none).
  CSpellAction_ShapeShift(const SShiftTypeKey& item, const SShiftTypeKey& enemyItem, DWORD duration,
                          const SShiftTypeKey& form, const SActionTextParam* shiftVisual,
                          const SActionTextParam* returnVisual);
  // Deep: the chain is cloned, the visual sets copied.
  CSpellAction_ShapeShift(const CSpellAction_ShapeShift& other);
  CSpellAction_ShapeShift& operator=(const CSpellAction_ShapeShift&) = delete;
  ~CSpellAction_ShapeShift() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ShapeShift, "CSpellAction_ShapeShift")
  const char* GetClassName() const override { return "CSpellAction_ShapeShift"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Apply(SActionContext* pContext) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;

  _TgActElement* m_pChain = nullptr;
  SVisualSet m_vsShift;
  SVisualSet m_vsReturn;
  SShiftTypeKey m_Item;
  SShiftTypeKey m_EnemyItem;
  SShiftTypeKey m_Form;
  DWORD m_dwDuration = 0;
};

class CSpellAction_ShapeShiftBack : public CToggleSpellAction {
 public:
  static constexpr DWORD kImageBytes = 52;
  CSpellAction_ShapeShiftBack() = default;
  explicit CSpellAction_ShapeShiftBack(const SShiftTypeKey& oldForm) : m_OldForm(oldForm) {}
  CSpellAction_ShapeShiftBack(const CSpellAction_ShapeShiftBack& other);
  CSpellAction_ShapeShiftBack& operator=(const CSpellAction_ShapeShiftBack&) = delete;
  ~CSpellAction_ShapeShiftBack() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ShapeShiftBack, "CSpellAction_ShapeShiftBack")
  const char* GetClassName() const override { return "CSpellAction_ShapeShiftBack"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void Apply(SActionContext*) override {}
  // The special form's headroom, and the weapon whose hit ends the shift.
  void SwitchOn(SEntity* pEntity) override;
  // A living entity is queued to take its old form again.
  void SwitchOff(SEntity* pEntity) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;

  _TgActElement* m_pChain = nullptr;
  SVisualSet m_vsReturn;
  SShiftTypeKey m_OldForm;
  SShiftTypeKey m_Item;
};

// The player test of the special form: the player's kind is 6 or 3 and it
// takes part (flag 0x4).
bool ShiftPlayerPasses(BYTE player);
// A text parameter as a one-item visual set (nothing for an empty text or
// without the game data's tables).
void ShiftVisualFromText(SVisualSet& set, const SActionTextParam* text);

// Sets the creators of the element ids 10214, 10217 and 10317.
void XxxRegisterShapeShiftBuilders();
