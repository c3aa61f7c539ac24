/*
 * Turns a player's handicap into a stretch factor for waiting times and four behaviour switches.
 * The constructor attaches the part to its player before it calls Init, because Init reads the
 * slot, the kind and the running state through that pointer.
 */
#include "ai/analysis/AISettings.h"

#include "ai/objects/AIPartCast.h"
#include "ai/player/AIPlayer.h"
#include "core/system/FloatRounding.h"

CAIP_Settings::CAIP_Settings(CAIPlayer* player) {
  m_pAIPlayer = player;
  Init();
}

void CAIP_Settings::Init() {
  const CAIPlayer* player = m_pAIPlayer;
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  // Without a difficulty function or a player the handicap counts as 2, which leaves the factor at
  // 1.0.
  const LONG handicap = facts.pfnDifficulty != nullptr && player != nullptr ? facts.pfnDifficulty(player->GetSlot()) : 2;
  m_fTimeFactor = 1.0f;
  if (handicap == 0) m_fTimeFactor = 1.5f;
  if (handicap == 1) m_fTimeFactor = 1.2f;
  m_bAggressiveOthers = m_bAggressiveFighters = m_bRetreatWounded = 0;
  m_bRotateSpells = 1;
  // The handicap is compared unsigned: a negative one counts as large.
  if (player != nullptr && player->GetPlayerKind() == kAIPlayerKindNormal && player->IsRunning() &&
      static_cast<DWORD>(handicap) >= 2)
    m_bAggressiveOthers = m_bAggressiveFighters = m_bRetreatWounded = 1;
}

LONG CAIP_Settings::ScaleTime(DWORD milliseconds) const {
  return XxxFloatToIntDown(m_fTimeFactor * static_cast<float>(milliseconds));
}

CAIP_Settings* AIGetSettings(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Settings>(player->m_pSettings) : nullptr;
}
