// The cooperative spell: three casters of one type gather in the army
// "CooperativeSpell" while the player builds what their joint spell needs;
// together, they release it at once, and the unit the spell brings forth
// joins the army, which completes the tactic. The plane-shift intruder
// summons its hero this way.
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"
#include "ai/objects/AIEventLink.h"

class CAIArmyComposition;
class CEntityRefArray;
struct SAIEntity;

// What the cooperative spell asks of the game; an unset entry takes the
// game's answer.
struct SAICooperativeFacts {
  // The player's entities of the type with those being made; the
  // finished ones alone.
  DWORD (*pfnOwned)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  DWORD (*pfnFinished)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  // The worker part's building request (flags 6).
  void (*pfnPlanBuilding)(CAIPlayer* player, const SEntityType* type) = nullptr;
  // The entity carries the casting effect.
  bool (*pfnCasting)(const SEntity* entity) = nullptr;
  // The identifier of the entity's weapon of that kind; 0 for none.
  DWORD (*pfnWeaponId)(const SEntity* entity, BYTE kind) = nullptr;
  // The command container's activate-weapon command of the player.
  void (*pfnActivateWeapon)(CAIPlayer* player, const CEntityRefArray& entities, DWORD weaponId) = nullptr;
};
void AISetCooperativeFacts(const SAICooperativeFacts* facts);
const SAICooperativeFacts& AICooperativeFacts();

class CAITactics_CooperativeSpell : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr const char* kArmyName = "CooperativeSpell";
  static constexpr DWORD kHighestCode = 2;
  static constexpr LONG kCasters = 3;
  // The effect the casters carry while they cast.
  static constexpr DWORD kCastingEffect = 214310011;
  // The production flags of the caster composition.
  static constexpr DWORD kCompositionFlags = 11;
  static constexpr DWORD kBuildFlags = 6;
  // The race-1 entries: the summoned unit and the chain of buildings the
  // spell needs, the last one its own.
  static constexpr int kSummonedEntry = 28;
  static constexpr int kChain[4] = {33, 42, 48, 47};

  CAITactics_CooperativeSpell() = default;
  // Casters of the code (0: entry 14 of the Horde table, 1: entry 27 of
  // the Human table, 2: entry 24 of the Daravezaz table).
  CAITactics_CooperativeSpell(CAIPlayer* player, DWORD casterCode);
  CAITactics_CooperativeSpell(const CAITactics_CooperativeSpell&) = delete;
  CAITactics_CooperativeSpell& operator=(const CAITactics_CooperativeSpell&) = delete;
  CAITactics_CooperativeSpell(SAILoad, CXxxMemStream& stream);
  // Unsubscribes; the composition goes.
  ~CAITactics_CooperativeSpell() override;

  static const char* AIClassName() { return "CAITactics_CooperativeSpell"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_CooperativeSpell)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  bool IsCompleted() const { return m_bCompleted != 0; }
  // Some member carries the casting effect.
  bool IsCasting() const;
  // Code 0: entry 47 owned; else the earliest missing step of the chain
  // is planned and false. Other codes: false, nothing planned.
  bool CheckPrerequisites();
  // The joint cast, once the army holds three and (code 0) entry 47
  // stands.
  void Cast();
  // A new unit of the summoned type that no army holds joins this one.
  void OnNewUnit(SAIEntity* record);
  const SEntityType* GetCasterType() const;
  CAIArmyComposition* GetComposition() const;

  int GetDebugText(char* buffer, int size) const override;
  void PrintText(std::string& text) const;

  // Saving: the army-tactic part; both ways: the composition inline, the
  // caster code (u32; above 2: 0x80048811), the casting and completed
  // bytes (u8 0/1), the new-unit link, the home base and the target
  // position object (object ids) and a check word.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  DWORD m_dwCasterCode = 0;
  BYTE m_bCasting = 0;
  BYTE m_bCompleted = 0;
  CXxxObjectHandle m_hHome;
  CAIHandle<CAIArmyComposition> m_hComposition;
  CXxxObjectHandle m_hTargetPos;
  CAIEventLink m_NewUnitLink;

 private:
  void SaveLoad(CXxxMemStream& stream);
  static void NewUnitCallback(CAIEventLink* link, void* data, DWORD value);
};
