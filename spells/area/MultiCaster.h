// The cooperative spell: a group of casters closes in on its leader, takes
// places on a circle round a free centre spot, pays together and then
// keeps paying while the group's effect lasts. Every caster's cooperative
// trigger holds one of these elements; the cooperative code fills each with
// the group, the mode and the costs (StartCooperativeCast).
#pragma once

#include <vector>

#include "spells/context/SpellBases.h"
#include "spells/damage/VisualEffects.h"
#include "world/math/WorldIds.h"

// The places of the circle.
inline constexpr int kMultiCasterSlots = 8;

// Built-in types of the cooperative spells.
inline constexpr DWORD kCooperativeItemUniqueId = 214310011;
inline constexpr DWORD kCooperativeSummonUniqueId = 272030106;
inline constexpr DWORD kCooperativeGateUniqueId = 312450230;
inline constexpr DWORD kCooperativeFriendItemUniqueId = 214310012;
inline constexpr DWORD kCooperativeEnemyItemUniqueId = 312450427;
inline constexpr DWORD kCooperativeSummonCasterVisual = 75885896;
inline constexpr DWORD kCooperativeSummonVisual = 75886085;
inline constexpr DWORD kCooperativeFriendCasterVisual = 75885428;
inline constexpr DWORD kCooperativeFriendCentreVisual = 75885429;
inline constexpr DWORD kCooperativeEnemyCasterVisual = 75885432;
inline constexpr DWORD kCooperativeEnemyCentreVisual = 75885433;
// The server message about a leader whose summoning morph is not allowed.
inline constexpr BYTE kCooperativeMorphRefusedMessage = 28;
// The gates' life after the group ends.
inline constexpr DWORD kCooperativeGateLifeMs = 6000;
// The timing word the cooperative code gives the leader's trigger.
inline constexpr DWORD kCooperativeLeaderTiming = 100;
// The end mark of a cooperative trigger.
inline constexpr DWORD kCooperativeEndMark = static_cast<DWORD>(-7);

enum EMultiCasterMode : BYTE {
  kMultiCasterSummon = 0,
  kMultiCasterFriends = 1,
  kMultiCasterEnemies = 2,
  kMultiCasterGates = 3,
  kMultiCasterChannel = 4,
};

enum EMultiCasterState : BYTE {
  kMultiCasterGather = 0,
  kMultiCasterCloseIn = 1,
  kMultiCasterCircle = 2,
  kMultiCasterStart = 3,
  kMultiCasterSustain = 4,
};

class CSpellAction_MultiCaster : public CSpellAction {
 public:
  CSpellAction_MultiCaster() = default;
  CSpellAction_MultiCaster(const CSpellAction_MultiCaster& other) = default;
  CSpellAction_MultiCaster& operator=(const CSpellAction_MultiCaster&) = delete;
  // The leader's element ends the group's effects; every element lets its
  // host go and takes the group's cooperative triggers away. A loaded image
  // does none of it.
  ~CSpellAction_MultiCaster() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_MultiCaster, "CSpellAction_MultiCaster")
  const char* GetClassName() const override { return "CSpellAction_MultiCaster"; }

  // Class id, the gates, the centre, the eight offsets and spots, the
  // casters (count and ids), the host, the count, the three bytes, the five
  // values, the reserved bytes and the four costs.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // One step of the group (gather, close in, circle, start, sustain).
  void Apply(SActionContext* pContext) override;
  // The trigger of a loaded game attaches: its caster counts the cast again
  // (the count is not saved with the Attack data; the cooperative code
  // raised it when the group began).
  void SwitchOn(SEntity* pEntity) override;

  // The circle step: keeps a centre that is still free, else seeks a new
  // one and sends every caster to its place.
  void PlaceCircle(SEntity* pLeader);
  // The shape round the spot holds no entity but the casters.
  bool IsFreeSpot(const MapPos& spot) const;
  // The casters' offsets round the centre for the present count.
  void ComputeOffsets();

  // Set in an element that the load constructor made: the saved image that
  // a loaded entity trigger copies (the copy runs); an image acts on nothing
  // when it goes. Neither saved nor copied.
  struct SImageMark {
    BYTE value = 0;
    SImageMark() = default;
    SImageMark(const SImageMark&) {}
    SImageMark& operator=(const SImageMark&) { return *this; }
  };

  SImageMark m_Image;
  SActionContext* m_pContext = nullptr;
  EntityId m_GateA;
  EntityId m_GateB;
  Vec3 m_avOffsets[kMultiCasterSlots] = {};
  MapPos m_Centre;
  MapPos m_aSpots[kMultiCasterSlots];
  LONG m_iCasterCount = 0;
  std::vector<EntityId> m_Casters;
  EntityId m_Host;
  BYTE m_bLeaderFlag = 0;
  BYTE m_bMode = 0;
  BYTE m_bState = 0;
  LONG m_iShapeSize = 4;
  float m_fRadius = 1.5f;
  LONG m_iEffectCount = 0;
  float m_fStartMana = 0.0f;
  float m_fSustainMana = 0.0f;
  float m_afResourceCosts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  BYTE m_abReserved[8] = {};
  EntityId m_CentreEffect;
  SVisualEffectPair m_VisualHandle;

 private:
  SEntity* Leader() const;
  void Gather(SEntity* leader);
  bool AllClose(SEntity* leader) const;
  bool Ready(SEntity* leader) const;
  bool MorphAllowed(SEntity* leader) const;
  bool AllHaveMana(float cost) const;
  void PayMana(float cost);
  void StartStep(SEntity* leader);
  void EffectStep(SEntity* leader);
  void EndStep();
  void DropExtraCasters();
};

// One caster joins a cooperative group (the group's ids, leader first): it
// gets the cooperative item's trigger, whose multi-caster element takes the
// group, the caster as its host, the mode, the costs and the leader mark; a
// mode-3 element starts in state 3; the leader's trigger gets the timing
// word 100, the others 0; the caster's count of cooperative casts rises.
// False when the caster got no trigger with such an element.
bool JoinCooperativeCast(SEntity* caster, const std::vector<EntityId>& group, BYTE mode, float startMana,
                         float sustainMana, const float resourceCosts[4], bool leader);

// The cooperative code's start of a group: every caster gets the
// cooperative item's trigger, whose multi-caster element is filled with the
// group (leader first), the mode and the costs; the leader's trigger gets
// the timing word 100, the others 0; a mode-3 group starts in state 3.
// Answers how many casters were given the trigger.
int StartCooperativeCast(const std::vector<SEntity*>& casters, BYTE mode, float startMana, float sustainMana,
                         const float resourceCosts[4]);

// Every entity trigger of the entity whose visual shows the set's first
// object ends at once (duration 1 ms).
void EndAttachedVisualEffects(SEntity* entity, const SVisualSet* visual);

// Sets the creator of its element id.
void XxxRegisterMultiCasterBuilder();
