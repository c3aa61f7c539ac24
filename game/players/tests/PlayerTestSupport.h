// A fresh player table for each test: a new single-player Melee game, a
// colour table of 18 entries (14 player colours, 12 selectable, 18 display
// colours), no game server.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/ColorTable.h"

inline CPlayer& P(int id) { return CPlayer::s_aTable[id]; }

// A started, existing player of that type on that team.
inline CPlayer& Join(int id, DWORD type, LONG team, DWORD location = kPlayerLocal) {
  CPlayer& p = P(id);
  p.SetType(type);
  p.SetLocation(location);
  p.SetTeam(team);
  p.SetStarted(true);
  p.SetExisting(true);
  return p;
}

class PlayerTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 18; ++i) {
      std::snprintf(m_aColors[i].pszName, sizeof(m_aColors[i].pszName), "c%d", i);
      m_aColors[i].dwColor = 0x00010101u * static_cast<DWORD>(i + 1);
    }
    m_ColorTable = {m_aColors, 14, 12, 18};
    SetPlayerColorTable(&m_ColorTable);
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::SetAllyColorMode(0);
    CPlayer::InitGame();
  }
  void TearDown() override {
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::SetAllyColorMode(0);
    CPlayer::InitGame();
    SetPlayerColorTable(nullptr);
    ResetPlayerRecords();
  }

  SColorItem m_aColors[18];
  SPlayerColorTable m_ColorTable;
};
