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
