// Two schedules of the Daravezaz build order: the eye-tower schedule keeps
// an eye tower standing and builds another when the bases run short of
// accepted ground; the summoner schedule keeps as many summoners as the
// player has drop-offs, and one more after the first five minutes.
#pragma once

#include "ai/strategy/AISchedule.h"

// What the two schedules ask of the player besides its counts; an unset
// entry takes the game's answer.
struct SAIRace2ScheduleFacts {
  // The bases are short of accepted ground (the failure stamp of the
  // ground search set, and no eye tower finished within 3000 of it).
  bool (*pfnGroundShort)(CAIPlayer* player) = nullptr;
  // The drop-offs of the drop-off register: own ones and those planned.
  WORD (*pfnDropOffs)(CAIPlayer* player) = nullptr;
  // Plans the production of a unit of the type with the option.
  bool (*pfnPlanProduction)(CAIPlayer* player, const SEntityType* type, DWORD option) = nullptr;
};
// The facts the schedules use; null restores the game's own.
void AISetRace2ScheduleFacts(const SAIRace2ScheduleFacts* facts);

class CAISchedule_DaravEzazEyeTower : public CAISchedule {
 public:
  // The eye tower's place in the Daravezaz table and the building request
  // flags it is planned with.
  static constexpr int kEyeTowerEntry = 30;
  static constexpr DWORD kPlanFlags = 8;

  CAISchedule_DaravEzazEyeTower() = default;
  CAISchedule_DaravEzazEyeTower(CAIPlayer* player, DWORD startTime) { InitSchedule(player, startTime); }
  CAISchedule_DaravEzazEyeTower(const CAISchedule_DaravEzazEyeTower& other) = default;
  CAISchedule_DaravEzazEyeTower(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAISchedule_DaravEzazEyeTower, "CAISchedule_DaravEzazEyeTower")

  // An eye tower under way; else one standing while the ground suffices.
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // Unless satisfied, one eye tower from the worker part: true.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

class CAISchedule_DaravezazSummoner : public CAISchedule {
 public:
  static constexpr int kSummonerEntry = 15;
  // From this AI time on one summoner more is wanted.
  static constexpr DWORD kEarlyGameEnd = 300000;
  static constexpr DWORD kProductionOption = 2;

  CAISchedule_DaravezazSummoner() = default;
  CAISchedule_DaravezazSummoner(CAIPlayer* player, DWORD startTime) { InitSchedule(player, startTime); }
  CAISchedule_DaravezazSummoner(const CAISchedule_DaravezazSummoner& other) = default;
  CAISchedule_DaravezazSummoner(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAISchedule_DaravezazSummoner, "CAISchedule_DaravezazSummoner")

  // The summoners wanted: the drop-offs, plus one once the AI clock is
  // past 300000 ms (both counted in 16 bits).
  WORD GetWanted() const;
  // The summoners owned (those being made included) reach the wanted
  // number.
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // Unless satisfied, one summoner from the production part: true.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};
