// Two or three staging-room managers in one test process, each with its own
// player records and settings, on real sockets at 127.0.0.1 with ports the
// system chooses, and one fake clock they share. Every signal a manager
// raises is written into its side's event list as a line of text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "net/StagingRoomMgr.h"

// A colour table of eight selectable colours.
struct SStagingColors {
  SColorItem aItems[18];
  SPlayerColorTable table;
  SStagingColors() {
    for (int i = 0; i < 18; ++i) {
      std::snprintf(aItems[i].pszName, sizeof(aItems[i].pszName), "c%d", i);
      aItems[i].dwColor = 0x00010101u * static_cast<DWORD>(i + 1);
    }
    table = {aItems, 18, 8, 18};
  }
};

struct SStagingSide {
  CPlayer aTable[kPlayerTableSize];
  CGameSettings settings;
  CStagingRoomMgr mgr;
  std::vector<std::string> events;
  DWORD* pClock = nullptr;

  INT OnRoomError(CStagingRoomMgr*, DWORD code, const char* detail) { return Add("error %08X %s", code, detail); }
  INT OnJoined(CStagingRoomMgr*, CPlayer* p) { return Add("joined %d %s", Slot(p), p->GetName()); }
  INT OnLeft(CStagingRoomMgr*, CPlayer* p, DWORD code, const char*) { return Add("left %d %08X", Slot(p), code); }
  INT OnChat(CStagingRoomMgr*, CPlayer* p, const char* text) { return Add("chat %d %s", Slot(p), text); }
  INT OnGameKey(CStagingRoomMgr*, int key, const char* now, const char* old) {
    return Add("game %d %s %s", key, now, old);
  }
  INT OnPlayerKey(CStagingRoomMgr*, CPlayer* p, int key, const char* now, const char* old) {
    return Add("player %d %d %s %s", Slot(p), key, now, old);
  }
  INT OnCountdown(CStagingRoomMgr*, DWORD ms) { return Add("countdown %u", ms); }
  INT OnCancelled(CStagingRoomMgr*) { return Add("cancelled"); }
  INT OnStarts(CStagingRoomMgr*) { return Add("starts"); }
  INT OnResult(CStagingRoomMgr*, DWORD code) { return Add("result %08X", code); }

  CEventSink<INT, CStagingRoomMgr*, DWORD, const char*> sinkError{this, &SStagingSide::OnRoomError};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*> sinkJoined{this, &SStagingSide::OnJoined};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, DWORD, const char*> sinkLeft{this, &SStagingSide::OnLeft};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, const char*> sinkChat{this, &SStagingSide::OnChat};
  CEventSink<INT, CStagingRoomMgr*, int, const char*, const char*> sinkGameKey{this, &SStagingSide::OnGameKey};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, int, const char*, const char*> sinkPlayerKey{this,
                                                                                           &SStagingSide::OnPlayerKey};
  CEventSink<INT, CStagingRoomMgr*, DWORD> sinkCountdown{this, &SStagingSide::OnCountdown};
  CEventSink<INT, CStagingRoomMgr*> sinkCancelled{this, &SStagingSide::OnCancelled};
  CEventSink<INT, CStagingRoomMgr*> sinkStarts{this, &SStagingSide::OnStarts};
  CEventSink<INT, CStagingRoomMgr*, DWORD> sinkResult{this, &SStagingSide::OnResult};

  SStagingSide(DWORD* clock, const char* name, bool networked) : pClock(clock) {
    mgr.SetRecords(aTable, &settings);
    mgr.SetClock([this] { return *pClock; });
    mgr.SetNetworked(networked);
    mgr.SetGameKind(0);
    // No game control stands behind these rooms: an empty start block.
    mgr.SetStartDataSource([] { return std::vector<BYTE>{}; });
    // Nor a game file: every block names the scenario this side holds.
    mgr.SetLocalScenarioSource([] { return GUID{0x5CE7A810u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}; });
    mgr.SetStartBlockReader([this](const std::vector<BYTE>&, GUID& named) {
      named = mgr.LocalScenario();
      return DWORD{0};
    });
    mgr.m_OnRoomError.Add(&sinkError);
    mgr.m_OnPlayerJoined.Add(&sinkJoined);
    mgr.m_OnPlayerLeft.Add(&sinkLeft);
    mgr.m_OnChatMessage.Add(&sinkChat);
    mgr.m_OnGameKeyChanged.Add(&sinkGameKey);
    mgr.m_OnPlayerKeyChanged.Add(&sinkPlayerKey);
    mgr.m_OnCountdownStarted.Add(&sinkCountdown);
    mgr.m_OnCountdownCancelled.Add(&sinkCancelled);
    mgr.m_OnGameStarts.Add(&sinkStarts);
    mgr.m_OnResult.Add(&sinkResult);
    // Slot 0 holds this machine's human; slots of the scenario are open.
    aTable[0].SetName(name);
    aTable[0].SetType(kPlayerTypeHuman);
    aTable[0].SetExisting(true);
    aTable[0].m_iHandicap = 100;
  }
  // A scenario of that many player slots (the rest closed).
  void UseSlots(int count) {
    for (int s = 1; s < kPlayerNormalCount; ++s) aTable[s].SetType(s < count ? kPlayerTypeOpen : kPlayerTypeInvalid);
  }
  int Slot(const CPlayer* p) const {
    const std::ptrdiff_t slot = p - aTable;
    return slot >= 0 && slot < kPlayerTableSize ? static_cast<int>(slot) : -1;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(const_cast<CStagingRoomMgr&>(mgr).Transport().GetPort()); }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& e : events) n += e == line ? 1 : 0;
    return n;
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }

 private:
  template <class... T>
  INT Add(const char* format, T... values) {
    char line[160];
    std::snprintf(line, sizeof(line), format, values...);
    events.emplace_back(line);
    return 0;
  }
};

class StagingRoomFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerColorTable(&m_Colors.table);
    m_A = std::make_unique<SStagingSide>(&m_dwNow, "Alda", true);
    m_B = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    ASSERT_EQ(m_A->mgr.OpenTransport(0), 0u);
    ASSERT_EQ(m_B->mgr.OpenTransport(0), 0u);
  }
  void TearDown() override {
    m_C.reset();
    m_B.reset();
    m_A.reset();
    SetPlayerColorTable(nullptr);
  }
  // Every side steps a few times, the clock moving by ms each round.
  void Pump(int rounds = 8, DWORD ms = 1) {
    for (int i = 0; i < rounds; ++i) {
      m_dwNow += ms;
      for (SStagingSide* side : {m_A.get(), m_B.get(), m_C.get()})
        if (side != nullptr) side->mgr.Think();
    }
  }
  // A hosts a room of that many slots and B joins it.
  void HostAndJoin(int slots = 2) {
    m_A->UseSlots(slots);
    m_B->UseSlots(slots);
    ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
    Pump();
    ASSERT_TRUE(m_B->Has("result 00000000"));
    m_A->events.clear();
    m_B->events.clear();
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_A;
  std::unique_ptr<SStagingSide> m_B;
  std::unique_ptr<SStagingSide> m_C;
};
