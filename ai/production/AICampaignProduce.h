// The producing modules of a campaign computer player: the base of every
// module that produces from a queue (its production hooks, which the
// campaign's attack waves and generals call) and the campaign production
// tactic, which keeps ordering the next type of its queue while it is
// switched on.
#pragma once

#include "ai/objects/AIThink.h"

class CAIP_Army;
class CAIProduceQueue;
struct SEntityType;

// An object that hands a production tactic its two queues (a campaign
// general).
class IAIProduceSource {
 public:
  virtual CAIProduceQueue* GetProduceQueue() const = 0;
  virtual CAIProduceQueue* GetSecondQueue() const = 0;

 protected:
  ~IAIProduceSource() = default;
};

// The base of the producing modules: two words (zero when made) and the
// seven production hooks, which do nothing here. It has no class record of
// its own: it saves and is timed as the tactic it is.
class CAITactics_Produce : public CAITactics {
 public:
  CAITactics_Produce() = default;
  CAITactics_Produce(const CAITactics_Produce& other) = default;
  // The tactic part only (a derived module reads the two words itself).
  CAITactics_Produce(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {}
  // The tactic part and the two words: the record of a module saved under
  // "CAITactics" with its kind byte.
  struct SWithWords {};
  CAITactics_Produce(SAILoad, CXxxMemStream& stream, SWithWords);

  AI_DECLARE_UNREGISTERED_CLASS(CAITactics_Produce, "CAITactics_Produce")
  CAIClassRegistration* GetAIClassRegistration() const override { return CAITactics::GetAIClassRegistration(); }
  CVirtualClassType* GetClassType() const override { return CAITactics::GetClassType(); }
  BYTE GetSaveKind() const override { return kAITacticsKindProduce; }
  // Saved under "CAITactics": the kind byte, the tactic part and the two
  // words (a module with a class record of its own writes its words).
  void SerializeState(CXxxMemStream& stream) override;

  // ---- The production hooks, in slot order.
  virtual void DisableType(const SEntityType* type) {}
  virtual void EnableType(const SEntityType* type) {}
  virtual void SetProduceQueue(CAIProduceQueue* queue) {}
  virtual void SetSecondQueue(CAIProduceQueue* queue) {}
  virtual void AddProduction(const SEntityType* type, float weight) {}
  virtual void AddSecondItem(const SEntityType* type, float weight) {}
  virtual void SetSource(CAIP* source) {}

  // Orders one unit of the type for the army (none: for no army); true
  // when the order was placed. The production tactic's order step is not
  // part of this module: nothing is placed.
  virtual bool OrderUnit(const SEntityType* type, CAIP_Army* army) { return false; }

  DWORD m_dwProduceWord1 = 0;
  DWORD m_dwProduceWord2 = 0;
};

// The amount of the resource kind in the player's known sources within
// reach of one of its own bases.
float AIBaseResourceAmount(const CAIPlayer* player, LONG kind);

class CAITactics_Campaign_Produce1 : public CAITactics_Produce {
 public:
  static constexpr DWORD kInterval = 500;
  // What the bases must hold of resource 0 before anything is produced.
  static constexpr float kLeastBaseResource = 1000.0f;
  // Below these the choice waits: the resource planner's two unit counts
  // and the player's first resource.
  static constexpr DWORD kFewUnits = 6;
  static constexpr float kLeastFirstResource = 100.0f;

  // A missing queue is made (no flags, no army, no limit) and owned; the
  // tactic is switched on and activated. The general's two resource times
  // (milliseconds) are kept in the producer's two words and saved with
  // them; no step of the production reads them.
  CAITactics_Campaign_Produce1(CAIPlayer* player, CAIProduceQueue* queue, CAIProduceQueue* second,
                               DWORD firstResourceTime = 0, DWORD resourceWaitTime = 0);
  CAITactics_Campaign_Produce1(const CAITactics_Campaign_Produce1&) = delete;
  // The tactic part, then the fields in the order of SerializeState.
  CAITactics_Campaign_Produce1(SAILoad, CXxxMemStream& stream);
  // Deletes the queues it owns.
  ~CAITactics_Campaign_Produce1() override;

  static const char* AIClassName() { return "CAITactics_Campaign_Produce1"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_Produce1)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic part; the two words; the second current type; the second
  // queue; the Active byte; the source; the current type; the queue. A
  // queue is an owns byte and then its record (owned) or its id.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  // Activating also forgets the current type.
  void Activate() override;
  // "Res: <second type>  Prod <Active|Disabled>:<current type>  <source>".
  int GetDebugText(char* buffer, int size) const override;

  void DisableType(const SEntityType* type) override;
  void EnableType(const SEntityType* type) override;
  void SetProduceQueue(CAIProduceQueue* queue) override;
  void SetSecondQueue(CAIProduceQueue* queue) override;
  void AddProduction(const SEntityType* type, float weight) override;
  void AddSecondItem(const SEntityType* type, float weight) override;
  void SetSource(CAIP* source) override;
  // Plans the training of one unit of the type at a producer of the
  // player (the producer part chooses it), owned by the army when one is
  // given: true when the plan was made.
  bool OrderUnit(const SEntityType* type, CAIP_Army* army) override;

  // The times the general handed over (milliseconds).
  DWORD GetFirstResourceTime() const { return m_dwProduceWord1; }
  DWORD GetResourceWaitTime() const { return m_dwProduceWord2; }

  void SetActive(bool on) { m_bActive1 = on ? 1 : 0; }
  bool IsSwitchedOn() const { return m_bActive1 != 0; }
  const SEntityType* GetCurrentType() const { return m_pCurrentType; }
  CAIProduceQueue* GetQueue() const { return m_pQueue; }
  CAIProduceQueue* GetSecond() const { return m_pSecond; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  const SEntityType* m_pSecondType = nullptr;
  CAIProduceQueue* m_pSecond = nullptr;
  BYTE m_bOwnsSecond = 0;
  BYTE m_bActive1 = 1;
  CXxxObjectHandle m_hSource;
  const SEntityType* m_pCurrentType = nullptr;
  CAIProduceQueue* m_pQueue = nullptr;
  BYTE m_bOwnsQueue = 0;

 private:
  void ReleaseQueues();
};
