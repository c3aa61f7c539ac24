// The tactics that lead an army. The army itself only carries out orders;
// the one tactic that is its order object decides what it does. The army
// tactic attaches its army, takes in units of other armies, and answers
// the position questions with its army's. The campaign army gathers the
// units standing at a campaign place into a named army and keeps it at
// strength through an army composition. The campaign tactic is the empty
// base of the scripted campaign tactics.
#pragma once

#include <string>

#include "ai/army/AIMilitary.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AIThink.h"

class CAIArmyComposition;
class CAIP_Army;

class CAITactics_Army : public CAITactics, public IAIArmyTactic {
 public:
  static constexpr DWORD kClassAll = 1;

  CAITactics_Army() = default;
  // The tactic of the player thinking every interval ms; the army (none
  // allowed) is attached as AttachArmy does.
  CAITactics_Army(CAIPlayer* player, CAIP_Army* army, DWORD interval);
  CAITactics_Army(const CAITactics_Army& other) = default;
  // The tactic base, then the record of SerializeState.
  CAITactics_Army(SAILoad, CXxxMemStream& stream);
  ~CAITactics_Army() override = default;

  AI_DECLARE_CLASS(CAITactics_Army, "CAITactics_Army")

  // The army becomes this tactic's; the army's earlier order object is
  // deleted. Answers the army.
  CAIP_Army* AttachArmy(CAIP_Army* army);
  // The army while its handle lives; none.
  CAIP_Army* GetArmy() const { return m_hArmy.Get(); }

  // ---- The position questions, answered by the army (a cleared position
  // and radius 0 without one).
  MapPos* GetLeadMapPos(MapPos* out) const override;
  MapPos* GetMapPos(MapPos* out) const override;
  MapPos* GetAltMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override;

  // Moves the source army's units of the classes into this army (a new
  // supply army of it; without an army, the one CreateOwnArmy gives) once
  // the delay since the last reinforcement has passed, or the source holds
  // at least minCount of them, or their power reaches minPower. A source
  // without such units only restarts the delay.
  void ReinforceFrom(const CXxxObjectHandle& source, DWORD minCount, float minPower, DWORD delay, DWORD classFilter);
  // The same at once for class 1; the number of units moved.
  DWORD AbsorbArmy(CAIP_Army* source);

  // Saving: the tactic base; both ways: the last reinforcement time (4
  // bytes) and the army's id (4 bytes, 0 for a dead one).
  void SerializeState(CXxxMemStream& stream) override;

  // ---- The army-tactic operations, in their order.
  // Whether units of the army may go to other tactics.
  virtual bool CanReleaseUnits() const { return true; }
  // Whether the tactic has withdrawn its army for good.
  virtual bool IsWithdrawing() const { return false; }
  virtual bool IsHealArmy() const { return false; }
  DWORD GetArmyRole() const override { return 1; }
  virtual void CreateOwnArmy() {}

  CAIP_Army* GetTacticArmy() const override { return GetArmy(); }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAIHandle<CAIP_Army> m_hArmy;
  DWORD m_dwLastReinforceTime = 0;

 protected:
  // The army the moved units go to: a new supply army of this army, or
  // the one CreateOwnArmy leaves (none).
  CAIP_Army* ReinforcementTarget();

 private:
  void SaveLoad(CXxxMemStream& stream);
};

class CAITactics_Campaign_Army : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 2000;
  // Bits of m_dwFlags.
  static constexpr DWORD kFlagSharedComposition = 0x1;
  static constexpr DWORD kFlagNoGather = 0x4;
  // A host holding more units than this is left out.
  static constexpr LONG kMostGarrisoned = 5;
  // The debug text is formatted this many bytes at a time.
  static constexpr int kDebugChunk = 1024;

  CAITactics_Campaign_Army() = default;
  // Gathers the place's units into the army "<player> Campaign <name>",
  // and hands the composition (none allowed) that army and starts it.
  CAITactics_Campaign_Army(CAIPlayer* player, const CAILocation& location, CAIArmyComposition* composition,
                           const char* campaignName, DWORD flags);
  CAITactics_Campaign_Army(const CAITactics_Campaign_Army& other) = default;
  CAITactics_Campaign_Army(SAILoad, CXxxMemStream& stream);
  // An owned composition goes with the tactic.
  ~CAITactics_Campaign_Army() override;

  AI_DECLARE_CLASS(CAITactics_Campaign_Army, "CAITactics_Campaign_Army")

  void GatherUnits(CAILocation& location, const char* campaignName);
  // A unit (kind 1) of the player that moves, is no worker, holds at most
  // five garrisoned units and is in no army yet.
  static bool MayGather(const CAIPlayer& player, const SEntity* entity);
  CAIArmyComposition* GetComposition() const { return m_hComposition.Get(); }

  // The player, serials, army position, radius and name line, the army's
  // own text and the composition's.
  int GetDebugText(char* buffer, int size) const override;

  // Saving: the army-tactic part and the place; both ways: a check word,
  // the flags, the composition (its id when shared, else inline), a check
  // word.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwFlags = 0;
  CAILocation m_Location;
  CAIHandle<CAIArmyComposition> m_hComposition;

 private:
  void SaveLoad(CXxxMemStream& stream);
};

class CAITactics_Campaign : public CAITactics {
 public:
  CAITactics_Campaign() = default;
  CAITactics_Campaign(CAIPlayer* player, DWORD interval) { InitThink(player, interval); }
  CAITactics_Campaign(const CAITactics_Campaign& other) = default;
  CAITactics_Campaign(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {}

  AI_DECLARE_UNREGISTERED_CLASS(CAITactics_Campaign, "CAITactics_Campaign")

  // The hooks of the scripted campaign tactics: nothing here.
  virtual void OnCampaignEvent1(DWORD a, DWORD b) {}
  virtual void OnCampaignEvent2(DWORD a, DWORD b) {}
  virtual void OnCampaignEvent3(DWORD a, DWORD b, DWORD c, DWORD d) {}
};

// Appends the formatted text to text, formatted at most 1024 bytes at a
// time (a longer result is cut).
void AIAppendDebugFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The whole lines of text that fit into the caller's buffer of size bytes
// (with its terminating zero; a single line that does not fit is cut); the
// length written.
int AICopyDebugText(const std::string& text, char* buffer, int size);
