// What the end-game statistics tests share: the dialogs' fixture with a
// started game server, whose player control keeps every slot's statistics
// history, and setters of a slot's figures by what the history samples.
#pragma once

#include <gtest/gtest.h>

#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/players/PlayerSession.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

namespace statistics_test {

class StatisticsFixture : public gamedialog_test::GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    ResetPlayerRecords();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_pPlayerControl->MakeCurrent();
    // Players watch from the start (team 27) in custom games.
    g_PlayerSession.dwFlags |= kSessionCustomGame;
  }
  void TearDown() override {
    g_PlayerSession.dwFlags &= ~kSessionCustomGame;
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
    GameDialogFixture::TearDown();
  }
  PlayerStatistics& Stats(int slot) const { return *m_pServer->m_pPlayerControl->m_apPlayers[slot]->m_pStatistics; }
  // Harvested, balance and spent of a resource column (0 gold, 1 wood,
  // 2 gem) as the next sample takes them.
  void SetResource(int slot, int column, float harvested, float balance, float spent) {
    const int r = kStatisticsResources[column];
    Stats(slot).m_afTotals[r] = harvested;
    Stats(slot).m_afTradeBalance[r] = balance;
    g_aPlayerRecords[slot].afResources[r] = harvested + balance - spent;
  }
  // Five figures of a category of the statistics record as the next
  // sample takes them: produced count and score, killed count and score
  // (over every threat type), lost count.
  static void SetCounters(int slot, int category, WORD produced, WORD producedScore, WORD killed, WORD killedScore,
                          WORD lost) {
    SPlayerStatisticsRecord& record = g_aPlayerRecords[slot].statistics;
    constexpr int all = kStatisticsThreatTypes;
    record.adwNumTotalEntityProduced[category] = produced;
    record.afProducedValue[category] = producedScore;
    record.adwNumEntityKilledByThreat[category][all] = killed;
    record.afKilledValue[category][all] = killedScore;
    record.adwNumEntityLostByThreat[category][all] = lost;
  }
  GameServer* m_pServer = nullptr;
};

}  // namespace statistics_test
