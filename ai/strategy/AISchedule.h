// Schedules: small timed goals of a computer player (from a given minute on,
// have so many buildings of a type; research something), and the tactic
// that walks a chain of them sorted by start time and lets the earliest due
// one that is not done act, one per think.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AIThink.h"

class CAIChain;
struct SEntityType;

// A reference to an entity type as a schedule keeps it: the index in its
// table, the type's unique id and the table byte (255 the common table,
// 0 to 14 the own table of that player slot). It resolves to the record at
// the index of that table, or to none when the index lies outside the
// table or the record there no longer carries the unique id.
struct SAITypeReference {
  static constexpr BYTE kCommonTable = 255;
  static constexpr BYTE kHighestPlayerTable = 14;

  DWORD dwIndex = 0;
  DWORD dwUniqueId = 0;
  BYTE ucTable = kCommonTable;

  // None clears the reference.
  void Set(const SEntityType* type);
  const SEntityType* Resolve() const;
  bool IsSet() const { return dwIndex != 0 || dwUniqueId != 0; }
  // 12 bytes: index, unique id, table byte and three bytes of padding.
  // A read table byte other than 255 and 0 to 14 throws 0x80048811.
  void Serialize(CXxxMemStream& stream);
};

class CAISchedule : public CAIP {
 public:
  CAISchedule() = default;
  // A copy for the same player with a handle of its own.
  CAISchedule(const CAISchedule& other) = default;
  // The part's load constructor, then the start time and its check word.
  CAISchedule(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule, "CAISchedule")
  // Saving: the handle; both ways: the start time and a check word.
  void SerializeState(CXxxMemStream& stream) override;

  // ---- The schedule protocol, in slot order.
  // Binds the schedule to the player and stores the start time.
  virtual void InitSchedule(CAIPlayer* player, DWORD startTime);
  // Tries to carry the schedule out now: true when an order was given.
  virtual bool Execute() { return true; }
  // Nothing (more) to do.
  virtual bool IsDone() { return true; }
  // The type the schedule is about; none.
  virtual const SEntityType* GetTargetType() const { return nullptr; }
  // The number of entities a build schedule wants (0 for the others).
  virtual DWORD GetWantedCount() const { return 0; }

  // Due once the player's clock is not below the start time.
  bool IsDue() const { return GetTime() >= m_dwStartTime; }
  DWORD GetStartTime() const { return m_dwStartTime; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwStartTime = 0;

 protected:
  void SerializeSchedule(CXxxMemStream& stream);
};

class CAISchedule_Research : public CAISchedule {
 public:
  CAISchedule_Research(CAIPlayer* player, DWORD startTime, const SEntityType* research);
  CAISchedule_Research(const CAISchedule_Research& other) = default;
  CAISchedule_Research(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule_Research, "CAISchedule_Research")
  void SerializeState(CXxxMemStream& stream) override;

  // Done when a think node already aims at the research, when it is
  // researched or under way, when no building of the player can research
  // it now, or when the reference no longer resolves.
  bool IsDone() override;
  // Queues the research through the producer register (no producer, no
  // flags): true; false when done or without a producer register.
  bool Execute() override;
  const SEntityType* GetTargetType() const override { return m_Research.Resolve(); }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAITypeReference m_Research;
};

// Inserts the schedule into the chain before the first one whose start time
// is greater (equal start times keep the order of insertion).
void AIInsertScheduleByTime(_VElementChain& chain, CAISchedule* schedule);
// A chain of schedules on the player's stream: saved as the AI chain it is
// (its class id, the count, each schedule); read, the chain's class id must
// be the AI chain's and every element a schedule (else 0x80048811; a count
// the bytes cannot hold 0x80048005). The schedules read so far stay in the
// chain when the read fails.
void AISerializeScheduleChain(CXxxMemStream& stream, _VElementChain& chain);

class CAITactics_Schedule : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1000;
  // What GetTimeToNextBuild answers when no build schedule is pending.
  static constexpr DWORD kNoBuildPending = 999999;

  // Enters the player's think-node chain; no chain yet.
  CAITactics_Schedule(CAIPlayer* player, bool ownsList);
  // Shares the other's chain without owning it, and enters the chain of
  // think nodes.
  CAITactics_Schedule(const CAITactics_Schedule& other);
  CAITactics_Schedule(SAILoad, CXxxMemStream& stream);
  ~CAITactics_Schedule() override;

  AI_DECLARE_CLASS(CAITactics_Schedule, "CAITactics_Schedule")
  // The tactic base, the owns byte, then the owned chain behind a presence
  // byte (a chain it does not own is its owner's to save).
  void SerializeState(CXxxMemStream& stream) override;

  // Acts on at most one schedule: the first due one that is not done.
  void Think() override;
  // Makes the chain when there is none (then owned by the tactic) and
  // inserts the schedule by start time.
  void AddSchedule(CAISchedule* schedule);
  // The chain to walk from now on, not owned (a chain the tactic owned
  // goes).
  void SetSchedules(_VElementChain* chain);
  // Milliseconds until the first pending build schedule is due (0 when it
  // is due), kNoBuildPending when there is none.
  DWORD GetTimeToNextBuild() const;

  _VElementChain* GetSchedules() const { return m_pSchedules; }
  bool OwnsList() const { return m_bOwnsList != 0; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  _VElementChain* m_pSchedules = nullptr;
  BYTE m_bOwnsList = 0;

 private:
  void ReleaseList();
};
