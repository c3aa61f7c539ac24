// The game-server component that owns the scenario's triggers for one game.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class ScenarioTriggers : public GameServerComponent {
 public:
  explicit ScenarioTriggers(GameServer* server);
  ~ScenarioTriggers() override;
  void Think() override {}
  void MakeCurrent() override;

  DWORD m_dwTriggerTime = 0;
  BYTE m_bIngameAnimation = 0;
  BYTE m_bLoading = 0;
  LONG m_iCallingRate = 30;
};
// The one component; null outside a game.
extern ScenarioTriggers* g_pScenarioTriggers;
// Per player slot, the trigger-time second at which that player's countdown
// ends (0: none); zeroed by the component's constructor.
inline constexpr int kTriggerCountdownSlots = 12;
extern float g_fTriggerCountdown[kTriggerCountdownSlots];
