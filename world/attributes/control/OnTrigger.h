// The OnTrigger controller and the entity triggers: items, auras and timed
// effects that stick to an entity, each with an action chain whose switch-on
// and switch-off hooks apply and take back the effect, an optional duration
// and a kind that says what a second one of the same item does.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "core/objects/XxxObjectIdTable.h"
#include "gamedata/entities/VisualSet.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"

class _TgActionChain;
struct SEntityType;

// Flags byte of a trigger (low byte of m_dwFlags) and the second flags byte
// (next byte).
inline constexpr DWORD kTriggerStopsWithActivities = 0x02;
inline constexpr DWORD kTriggerAura = 0x20;
inline constexpr DWORD kTriggerCopiedFromType = 0x400;
// Definition flag: no second time stamp.
inline constexpr DWORD kTriggerDefNoSecondStamp = 0x04;
// The kinds whose item bit is kept.
inline constexpr BYTE kTriggerKindUnique = 1;
inline constexpr BYTE kTriggerKindRenew = 2;
inline constexpr BYTE kTriggerKindToggle = 4;
// The messages of attachment, detachment and renewal.
inline constexpr BYTE kTriggerMsgAttached = 31;
inline constexpr BYTE kTriggerMsgDetached = 32;
inline constexpr BYTE kTriggerMsgRenewed = 33;
// Game milliseconds between two aura checks.
inline constexpr DWORD kTriggerAuraTick = 500;
// Unique ids of the item types the controller adds by itself.
inline constexpr DWORD kTimedTriggerTypeUniqueId = 260800220;
inline constexpr DWORD kListTriggerTypeUniqueId = 167230124;
inline constexpr DWORD kRemovableItemUniqueId = 214310011;
inline constexpr DWORD kAttackTargetTriggerUniqueId = 312450882;
// The kill kind of a trigger that kills its entity.
inline constexpr BYTE kTriggerKillKind = 16;
// The action element that takes an entity's death.
inline constexpr const char* kDeathGuardElementName = "CToggleSpellAction_DEMAmulett";
// The item bits: 128 bytes.
inline constexpr std::size_t kTriggerItemBytes = 128;
// The saved trigger chain: its class name and version.
inline constexpr const char* kTriggerChainClassName = "_EntityTriggerChain()";
inline constexpr DWORD kTriggerChainVersion = 1000;
// The fewest bytes of one saved trigger (see docs/formats-saves.md): 60 bytes of
// fields and the chain's 4-byte presence flag.
inline constexpr std::size_t kTriggerRecordSize = 64;

// One running entity trigger.
class _EntityTriggerElement : public CXxxLinkItem {
 public:
  // From an item type's EntityItemType record (the definition may be null:
  // a trigger without an item); registers in the server's object-id table.
  _EntityTriggerElement(const SEntityType* definition, const EntityId& creator);
  ~_EntityTriggerElement() override;
  _EntityTriggerElement(const _EntityTriggerElement&) = delete;
  _EntityTriggerElement& operator=(const _EntityTriggerElement&) = delete;

  // The trigger's own step: fires its chain when it is due. Answers whether
  // the walk over the entity's triggers may go on; *kill asks for the
  // entity's death, *ended for the trigger's removal.
  virtual bool Step(SEntity* entity, bool* kill, bool* ended);
  // The switch-on and switch-off hooks of the action chain.
  virtual void OnAttach(SEntity* entity);
  virtual void OnDetach(SEntity* entity);
  // The death guard: when the chain holds the guard element, it runs on the
  // entity; *usedUp tells that its charge is gone. False without one.
  virtual bool RunDeathGuard(SEntity* entity, bool* usedUp);
  // A copy with a new object id, the same definition and a clone of the
  // chain.
  virtual _EntityTriggerElement* Clone() const;

  // What the definition tells.
  BYTE GetKind() const;
  WORD GetItemKey() const;
  DWORD GetItemTypeUniqueId() const;
  DWORD GetLevelGroup() const;
  LONG GetLevel() const;

  // The saved record (at least kTriggerRecordSize bytes: its chain is
  // saved in place); reading fills a new
  // element; a definition that no item type of this game has reads as
  // none.
  void SerializeRecord(class CWorldStream& stream);
  // Leaves the object-id table; takes an id again (the wanted one unless
  // another object holds it).
  void ReleaseId();
  void TakeId(DWORD wantedId);

  DWORD m_dwCreateTime = 0;
  DWORD m_dwStartTime = 0;
  DWORD m_dwStamp1 = 0;
  DWORD m_dwStamp2 = 0;
  DWORD m_dwLastFire = 0;
  LONG m_iInterval = 0;
  LONG m_iLimit = 0;
  LONG m_iFireCount = 0;
  DWORD m_dwFlags = 0;
  DWORD m_dwDuration = 0;
  _TgActionChain* m_pActionChain = nullptr;
  const SEntityType* m_pDefinition = nullptr;
  EntityId m_Creator;
  SEntity* m_pOwner = nullptr;
  CXxxObjectHandle m_Handle;
  BYTE m_bAttached = 0;
  CXxxObjectIdTable* m_pIdTable = nullptr;
  // The effect's own visual (the visual-effect services give it); none for
  // a trigger that shows its definition's. Copied by Clone; saved behind
  // the record (SerializeEntityTriggerVisual).
  std::unique_ptr<SVisualSet> m_pVisual;
};

// The "has triggers" byte of an entity's saved entry whose records are
// each followed by a visual part, and the tag of a part that holds one.
inline constexpr BYTE kEntityTriggersWithVisuals = 2;
inline constexpr BYTE kEntityTriggerVisualTag = 0xAA;
// A trigger's visual part: the byte 0 for none, or the tag and the set in
// its memory-stream form (SVisualSet::Serialize). Reading replaces the
// visual; another byte fails with 0x80048811, a set that its reader refuses
// with that reader's code.
void SerializeEntityTriggerVisual(class CWorldStream& stream, std::unique_ptr<SVisualSet>& visual);

// An entity's triggers: the chain in order of attachment and the item bits.
class EntityTriggerPart : public CAttributePart {
 public:
  EntityTriggerPart(SEntity* entity, AttributeControl* control);
  // Deletes the triggers still in the chain (without hooks or messages).
  ~EntityTriggerPart() override;

  bool HasItemBit(WORD key) const;
  void SetItemBit(WORD key, bool on);
  int GetCount() const { return m_Chain.GetCount(); }
  _EntityTriggerElement* GetAt(int index) const;

  CXxxLinkChain m_Chain;
  BYTE m_abItemBits[kTriggerItemBytes] = {};
};

class CAOnTrigger : public AttributeControl {
 public:
  explicit CAOnTrigger(AttributeContainer* container) : AttributeControl("OnTrigger", container) {}
  ~CAOnTrigger() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  void Think() override;
  // Copies of the type's triggers, unless loading.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  void SerializeEntityData(SEntity* entity, CWorldStream& stream) override;
  // Reading parses the whole block first: a bad block throws with every
  // entity's triggers as they were.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override;
  const char* GetStateName(BYTE) const override { return "CAOnTrigger::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  EntityTriggerPart* GetTriggerPart(const SEntity* entity) const;

  // What one entity trigger tells: the trigger, its definition's id and
  // value, the unique id of the definition's object type, its start and
  // duration (game milliseconds; 0: none) and its name.
  struct STriggerInfo {
    _EntityTriggerElement* pTrigger = nullptr;
    DWORD dwDefinitionId = 0;
    LONG lDefinitionValue = 0;
    DWORD dwObjectTypeUniqueId = 0;
    DWORD dwStart = 0;
    DWORD dwDuration = 0;
    const char* pszName = "";
  };
  virtual int GetTriggerCount(const SEntity* entity) const;
  // False past the last trigger.
  virtual bool GetTriggerInfo(const SEntity* entity, int index, STriggerInfo* info) const;

  // The trigger operations (see the source).
  bool AddEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger, bool loading);
  // A loaded trigger takes its saved id and is attached to the entity; a
  // reveal marker's trigger gets its script back first.
  void AttachLoadedTrigger(SEntity* entity, _EntityTriggerElement* loaded);
  void DetachEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger);
  void RemoveEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger);
  _EntityTriggerElement* AddItemTrigger(SEntity* entity, const SEntityType* itemType, const EntityId& creator,
                                        bool* added, _TgActionChain* chain);
  // AddItemTrigger with the owner's version of the item type of that unique
  // id, the creator's id (the entity's own without one).
  _EntityTriggerElement* AddItemTriggerFor(SEntity* entity, DWORD itemTypeUniqueId, const SEntity* creator);
  _EntityTriggerElement* AddTimedItemTrigger(SEntity* entity, DWORD duration);
  _EntityTriggerElement* FindEntityTrigger(const SEntity* entity, DWORD itemTypeUniqueId) const;
  _EntityTriggerElement* FindTriggerByUid(const SEntity* entity, DWORD uid) const;
  _EntityTriggerElement* FindTriggerByKey(const SEntity* entity, WORD key) const;
  // The first trigger of the entity whose definition has the kind; null
  // when none has.
  _EntityTriggerElement* FindEntityTriggerByKind(const SEntity* entity, DWORD kind) const;
  int CountEntityTriggers(const SEntity* entity, DWORD itemTypeUniqueId) const;
  // -1 when the entity holds no trigger of the group.
  LONG HighestLevel(const SEntity* entity, DWORD group) const;
  bool RemoveTriggerOfId(SEntity* entity, DWORD itemTypeUniqueId);
  // The trigger of the removable item (kRemovableItemUniqueId), when held.
  void RemoveItemOfUniqueId(SEntity* entity);
  // The trigger of kAttackTargetTriggerUniqueId on the entity's attack
  // target, when it has one.
  void RemoveFromAttackTarget(SEntity* entity);
  // Every trigger with flag 0x02, or every one while morphing.
  void CancelTriggers(SEntity* entity);
  bool DeathGuard(SEntity* entity);
  void StepTriggers(SEntity* entity);
  void CheckAuras(SEntity* entity);
  // The triggers that go with a converted entity (not copied from its type)
  // are detached and handed out.
  void DetachForConversion(SEntity* entity, std::vector<_EntityTriggerElement*>* kept);

  // The type's triggers, which every new entity of the type gets a copy of.
  void AddTypeTrigger(SEntityType* type, _EntityTriggerElement* trigger);
  _EntityTriggerElement* AddItemTypeTrigger(SEntityType* type, const SEntityType* itemType);
  // The first of the type's own triggers whose item type has that unique
  // id; null when it holds none.
  static _EntityTriggerElement* FindTypeTrigger(const SEntityType* type, DWORD itemTypeUniqueId);
  // The type's own triggers in the order they were added; null when it
  // holds none.
  static const std::vector<_EntityTriggerElement*>* GetTypeTriggers(const SEntityType* type);
  // Forgets every type's triggers (the end of a game).
  static void ReleaseTypeTriggers();

  DWORD m_dwLastAuraCheck = 0;
  BYTE m_bAuraTick = 0;
  _EntityTriggerElement* m_pCurrentTrigger = nullptr;
  BYTE m_bMorphing = 0;
};
extern CAOnTrigger* g_pCAOnTrigger;
// The tint colour of the entity's first trigger's item (0: none, also
// without triggers or without the controller).
DWORD GetEffectTint(const SEntity* entity);
