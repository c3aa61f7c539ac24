/*
 * Both look-ups scan the player table upwards and return a pointer into it, so the lowest matching
 * slot wins.
 */
#include "game/players/PlayerByName.h"

#include <cstring>

#include "game/players/Player.h"

CPlayer* FindPlayerByName(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = CPlayer::s_aTable[id];
    if (std::strcmp(player.GetName(), name) == 0) return &player;
  }
  return nullptr;
}

CPlayer* FindPlayerByNetId(QWORD netId) {
  if (netId == 0) return nullptr;
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = CPlayer::s_aTable[id];
    // The low half comes first: halves 5 and 1 make 0x100000005.
    const QWORD held = static_cast<QWORD>(player.m_adwNetId[0]) | (static_cast<QWORD>(player.m_adwNetId[1]) << 32);
    if (held == netId) return &player;
  }
  return nullptr;
}
