// The heal army of a Human computer player: badly wounded units travel,
// each in a supply army of its own, to the army "TempleHeal" that waits at
// the player's temple (at the main base's centre while there is none),
// heal there and go back to the main base's army.
#pragma once

#include "ai/army/AITacticsHeal.h"
#include "ai/player/AIEntityRecord.h"

class CAITactics_Army_HealTemple : public CAITactics_Army_Heal {
 public:
  static constexpr const char* kArmyName = "TempleHeal";
  // The Human table's entry of the temple type.
  static constexpr int kTempleEntry = 38;
  // The radius the army keeps its members in around the temple.
  static constexpr float kTempleSpacing = 4.0f;
  // The saved form of the temple: its entity id, then whether one was ever
  // found.
  static constexpr DWORD kTempleBytes = 9;

  // A tactic with no army, active.
  explicit CAITactics_Army_HealTemple(CAIPlayer* player);
  CAITactics_Army_HealTemple(const CAITactics_Army_HealTemple& other) = default;
  // The heal army's record when the stream carries object data, then the
  // temple (a found byte other than 0 or 1 throws 0x80048811).
  CAITactics_Army_HealTemple(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Army_HealTemple, "CAITactics_Army_HealTemple")

  void SerializeState(CXxxMemStream& stream) override;
  // Releases the healed members; while no temple was ever found, looks for
  // it, else gathers the army at the main base's centre.
  void Think() override;
  // The wounded unit joins a new supply army of the "TempleHeal" army
  // (made, without aggression and held back, when it is missing).
  bool TakeUnit(SAIEntity* unit) override;
  // The first entity of the player's temple type in the entity walk.
  void FindTemple();

  // The temple's record while it stands; null.
  SAIEntity* GetTemple() const;
  bool HasFoundTemple() const { return m_bFound != 0; }

  static CAIThink* New(CAIPlayer* player);
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAIEntityHandle m_hTemple{nullptr, 0};
  // A temple was found once (kept when it falls).
  BYTE m_bFound = 0;

 private:
  void SerializeTemple(CXxxMemStream& stream);
  // The army goes to the temple and keeps its members close to it.
  void GatherAtTemple();
};
