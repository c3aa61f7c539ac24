// What the AI's tests share: computer players made without a game server,
// thinking at the server frames and game times a test sets, and a module
// (a tactic) that counts its thinks, may throw, keeps a value, a reference
// to another module, an entity type and a subscription to one listener
// chain, and saves them all under the tactic's class id.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/objects/AIEventLink.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"

// The server frame and game time the tests' players read.
struct SAITestClock {
  static inline DWORD dwFrame = 0;
  static inline DWORD dwTime = 0;
  static DWORD Frame() { return dwFrame; }
  static DWORD Time() { return dwTime; }
};

// A tactic of the tests, saved under "CAITactics".
class CAITestModule : public CAITactics {
 public:
  CAITestModule(CAIPlayer* player, DWORD interval) { InitThink(player, interval); }
  CAITestModule(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) { SerializeOwn(stream); }

  AI_DECLARE_CLASS(CAITestModule, "CAITactics")

  void SerializeState(CXxxMemStream& stream) override {
    CAITactics::SerializeState(stream);
    SerializeOwn(stream);
  }
  void Think() override {
    ++m_dwThinks;
    if (m_bThrows) throw CXxxException(XXX_E_FAIL);
  }
  void OnAIMessage6(DWORD a, DWORD b, DWORD c) override { m_Heard.push_back({6, a, b, c}); }
  void OnAIMessage7(DWORD a, DWORD b, DWORD c) override { m_Heard.push_back({7, a, b, c}); }
  void OnAIMessage8(DWORD a, DWORD b, DWORD c) override { m_Heard.push_back({8, a, b, c}); }
  void OnAIMessage9(DWORD a, DWORD b, DWORD c) override { m_Heard.push_back({9, a, b, c}); }
  void OnAIMessage10(DWORD a, DWORD b, DWORD c) override { m_Heard.push_back({10, a, b, c}); }
  void OnAIMessage5(SAIEntity* record, DWORD value) override { m_Heard.push_back({5, value, 0, 0}); }
  void OnNewBase(CXxxObjectHandle base) override { m_Heard.push_back({1, base.id, 0, 0}); }
  void OnNewArmy(CXxxObjectHandle army) override { m_Heard.push_back({-1, army.id, 0, 0}); }
  const SEntityType* GetGoalType() const override { return m_pGoal; }

  // Subscribes to the list (kept for the save).
  void Listen(int list) {
    m_nList = list;
    m_Link.Subscribe(list, this, nullptr);
  }

  // A "CAITactics" record starts with its kind byte: a plain tactic's 0
  // is the test module, the others are the game's modules.
  static _VirtualStruct* Create(CXxxMemStream& stream) {
    BYTE kind = 0;
    SerializeValue(stream, kind);
    if (kind != kAITacticsKindPlain) return AICreateTacticsOfKind(kind, stream);
    return AINew<CAITestModule>(AIRequireStreamPlayer(stream), kAILoad, stream);
  }

  struct SHeard {
    int event;
    DWORD a, b, c;
  };
  DWORD m_dwThinks = 0;
  bool m_bThrows = false;
  DWORD m_dwValue = 0;
  int m_nList = 2;
  CAIHandle<CAIThink> m_Other;
  const SEntityType* m_pType = nullptr;
  // The goal type the module answers (not saved).
  const SEntityType* m_pGoal = nullptr;
  CAIEventLink m_Link;
  std::vector<SHeard> m_Heard;

 private:
  void SerializeOwn(CXxxMemStream& stream) {
    SerializeValue(stream, m_dwValue);
    DWORD list = static_cast<DWORD>(m_nList);
    SerializeValue(stream, list);
    m_nList = static_cast<int>(list);
    m_Link.Serialize(stream, m_nList, this, nullptr);
    m_Other.Serialize(stream);
    SerializeEntityType(stream, m_pType);
  }
};

// The small blocks of the player's memory in use (the pages of every size
// class); a test compares the count before and after.
inline DWORD AIBlocksInUse(const CAIPlayer& player) {
  CBlockMemoryControl* control = player.GetMemory();
  DWORD inUse = 0;
  for (DWORD n = 0; n < CBlockMemoryControl::kClasses; ++n) {
    CBlockSizeClass& sizeClass = control->GetClass(n);
    for (const SBlockPageChain* chain : {&sizeClass.m_Partly, &sizeClass.m_Full})
      for (const _BAS_Block* page = chain->pFirst; page != nullptr; page = page->m_Link.pNext) inUse += page->m_dwInUse;
  }
  return inUse;
}

// The tests' fixture: clean player records, the test clock, and the tactic
// class loading as the test module.
class AITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    SAITestClock::dwFrame = 0;
    SAITestClock::dwTime = 0;
    m_pKeptFrame = g_pfnGameServerFrame;
    g_pfnGameServerFrame = &SAITestClock::Frame;
    AISetGameTimeSource(&SAITestClock::Time);
    g_dwAIExceptionCount = 0;
    // The registry sorted (and its creators bound) before the tactic's is
    // replaced.
    (void)g_VirtualClassTypes.FindIndex("CAITactics");
    m_pTactics = g_VirtualClassTypes.Find("CAITactics");
    m_pKeptCreator = m_pTactics->SetCreator(&CAITestModule::Create);
  }
  void TearDown() override {
    DeleteAIPlayers();
    m_Players.clear();
    ResetPlayerRecords();
    g_pfnGameServerFrame = m_pKeptFrame;
    AISetGameTimeSource(nullptr);
    AISetPlayerFacts(nullptr);
    AISetRecordSteps(nullptr);
    g_dwAIExceptionCount = 0;
    m_pTactics->SetCreator(m_pKeptCreator);
  }

  // A computer player of the slot, owned by the test.
  CAIPlayer& NewPlayer(int slot) {
    m_Players.push_back(std::make_unique<CAIPlayer>(slot, nullptr, nullptr));
    return *m_Players.back();
  }
  // One think of the player at the frame and game time.
  static void ThinkAt(CAIPlayer& player, DWORD frame, DWORD time) {
    SAITestClock::dwFrame = frame;
    SAITestClock::dwTime = time;
    player.Think();
  }
  // The bytes of a stream written by the function.
  template <typename F>
  static std::vector<BYTE> Bytes(F&& write) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      // The check words count from the stream's start, as the player's
      // save begins them; a stream at an earlier one's address would go on.
      AIResetCheckWords(stream);
      write(stream);
    }
    const BYTE* items = array.GetItems();
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
  }
  static std::vector<BYTE> WrittenEntry() {
    return Bytes([](CXxxMemStream& stream) { WriteAIPlayers(stream); });
  }
  static DWORD ReadEntry(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    return ReadAIPlayers(stream, nullptr, nullptr);
  }
  static std::vector<int> HolderSlots() {
    std::vector<int> slots;
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
      if (g_aPlayerRecords[slot].pAIHolder != nullptr) slots.push_back(slot);
    return slots;
  }
  // How often the text stands in the log since the mark.
  static std::size_t LogCount(const std::string& text, std::size_t mark) {
    const std::string log = XxxMainLogText();
    std::size_t count = 0;
    for (std::size_t at = log.find(text, mark); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  std::vector<std::unique_ptr<CAIPlayer>> m_Players;
  PFN_XXXGAMESERVERFRAME m_pKeptFrame = nullptr;
  CVirtualClassType* m_pTactics = nullptr;
  PFN_VIRTUALCREATOR m_pKeptCreator = nullptr;
};
