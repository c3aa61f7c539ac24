// The standard hit-point change element: weapons, splash spells and
// researches describe every typed damage or healing with it: the fields,
// the drawing of the next amount and the typed change of the target's hit
// points through the damage routine (modifiers, resistance, reaction).
#pragma once

#include <vector>

#include "gamedata/actions/ActionElement.h"

inline constexpr const char* kStandardHpModifyClass = "_TAE_StandardHpModify";
// The saved image after the class id.
inline constexpr unsigned kStandardHpModifyRecordSize = 44;
// A damaging hit that leaves the target this many hit points or fewer
// reports the kill (result flag kActionResultKill).
inline constexpr float kStandardHpModifyKillHp = 1.0f;

struct SEntity;

// One damage line of an information collection: the range, the bonus that
// the entity's damage modifiers add to the range's middle, the damage type.
struct SDamageInfoEntry {
  float fMin;
  float fMax;
  float fBonus;
  DWORD dwDamageType;
};
// The record CollectInfo fills: the entity whose damage is shown and the
// list the lines go to.
struct SDamageInfoRecord {
  SEntity* pEntity = nullptr;
  std::vector<SDamageInfoEntry>* pList = nullptr;
};

class _TAE_StandardHpModify : public _TgActElement {
 public:
  // Damage (mode 1) or healing (mode 2) of one damage type between the two
  // amounts.
  _TAE_StandardHpModify(DWORD damageType, float minimum, float maximum, BYTE mode = 1);
  // An element being loaded: every field 0, nothing drawn.
  struct Loaded {};
  explicit _TAE_StandardHpModify(Loaded)
      : m_dwDamageType(0), m_fMin(0.0f), m_fMax(0.0f), m_fMean(0.0f), m_bMode(0), m_fAmount(0.0f) {}
  _TAE_StandardHpModify(const _TAE_StandardHpModify& other) = default;
  _TAE_StandardHpModify& operator=(const _TAE_StandardHpModify&) = delete;
  ~_TAE_StandardHpModify() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(_TAE_StandardHpModify, kStandardHpModifyClass)
  const char* GetClassName() const override { return kStandardHpModifyClass; }

  // Every run but a further one (mode 3) hands the current amount to
  // DealDamage (damage in mode 1, healing in mode 2), which reports the
  // amount that takes effect in the run's totals and changes the target
  // only in an acting run (mode 1); a lethal hit is left to the chain's
  // kill. An acting run whose change took effect shows the hit visual.
  // Modes 1 and 3 then draw the next amount.
  DWORD Execute(SActionContext* pContext) override;
  // With the show word set: the effect shell's hit visual set of the type
  // the hit visual index names (global table), attached to the target for
  // the length of its first animation. Nothing for a type that does not
  // exist or an empty set.
  void ShowHitVisual(SEntity* target) const;
  // Draws the next amount: a synchronised fraction between the minimum and
  // the maximum, folded about the mean; the minimum when the two are equal
  // or no generator is loaded.
  void Refresh() override;
  // The amount a fraction u in [0, 1) draws: l = minimum + u x (maximum -
  // minimum), folded about the mean when it is not above it.
  float AmountFor(float u) const;
  // A line (minimum, maximum, bonus, damage type) for a record (an
  // SDamageInfoRecord) whose entity has Attack data and that holds a list.
  void CollectInfo(void* pInfo) override;
  // Without flag 2: "min - max " or "amount " (a "+" first when the text
  // holds more than one character). With flag 2 and an entity with Attack
  // data: the bonus its modifiers add, rounded, as "+n" or "-n" (nothing
  // for 0).
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;
  // Adds values[0] to the minimum, values[1] to the maximum and their
  // average to the mean, then draws again.
  DWORD ModifyValues(float* pValues) override;
  // Whether the change would take effect on the target (nothing changes).
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  // The bonus of the entity's damage modifiers on the middle of the range;
  // 0 without Attack data.
  float ComputeBonus(const SEntity* entity) const;
  // Scales the four amounts (minimum, maximum, mean, current).
  void ScaleAmounts(float factor);

  // Saved as its class id and its image after the type pointer: the three
  // base words (written as 0, 0 and the reserved word; only the reserved
  // word is read back), then the fields in order, the mode padded to four
  // bytes (kStandardHpModifyRecordSize bytes after the class id).
  void Serialize(CXxxMemStream& stream) override;
  // The registry's creator; a record that ends early throws the stream's
  // 0x80048005.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwDamageType;
  float m_fMin;
  float m_fMax;
  float m_fMean;
  BYTE m_bMode;
  float m_fAmount;
  DWORD m_dwHitVisualType = 0;
  DWORD m_dwShowHitVisual = 0;
};

// The builders of 10001, 10002, 10044, 30001 and 30002 (the chain that
// holds the one element).
_TgActionChain* BuildStandardHpModify(DWORD damageType, float minimum, float maximum, BYTE mode);

// The first element of the chain (or the element itself) of that class
// name; null when there is none.
_TgActElement* FindActionElement(_TgActElement* chain, const char* className);

// Every standard hit-point element of the chain (the element itself, or
// the elements of a chain and of the chains it holds), in chain order,
// appended to out.
void CollectStandardHpModify(_TgActElement* chain, std::vector<_TAE_StandardHpModify*>& out);
