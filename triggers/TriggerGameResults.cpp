/*
 * Decides who has won or lost and applies it, and runs the two standing skirmish rules and the
 * map-wide entity trigger. A result passes from a trigger's player code through
 * TriggerResultPlayer to a slot, then to the won or out flag, the server's result and the end
 * message. The rules read the flags in g_aPlayerRecords to see who is still in play, so a flag set
 * by one evaluation steers the next. Hooks replace the plain flag writes where they are installed.
 * The anti-hide rule keeps its progress in the scenario triggers' team states and in
 * g_fTriggerCountdown.
 */
#include "triggers/TriggerGameResults.h"

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResult.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerMapBounds.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerVision.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/PlayerEntityCounts.h"
#include "world/map/Map.h"

STriggerGameHooks g_TriggerGameHooks;
// Holds the game flags while no hooks serve them. The reading and the writing hook belong
// together: with only one installed, bits are written to one place and read from another.
DWORD g_dwTriggerGameFlags = 0;

namespace {

// The rules look at slots 0 to 11, while the result functions take any slot below
// kPlayerSlotCount.
constexpr int kRuleSlotCount = 12;
constexpr BYTE kRuleKindUnit = 1;
constexpr BYTE kRuleKindBuilding = 2;
// Buildings of every category count for the end-game rule's survival.
constexpr LONG kRuleSurvivalCategory = 0;

// A slot outside the records has no flags, so the tests below answer false for it instead of
// reading past the array.
DWORD RuleSlotFlags(int slot) { return slot >= 0 && slot < kPlayerSlotCount ? g_aPlayerRecords[slot].dwFlags : 0; }

bool RuleTakesPart(int slot) { return (RuleSlotFlags(slot) & kTriggerFlagExisting) != 0; }
bool RuleHasEnded(int slot) { return (RuleSlotFlags(slot) & (kTriggerFlagWon | kTriggerFlagOut)) != 0; }
bool RuleInPlay(int slot) { return RuleTakesPart(slot) && !RuleHasEnded(slot); }
bool RuleIsCinematic() { return (TriggerGameFlags() & kTriggerGameCinematic) != 0; }

// With the hook installed the record is not touched here, so the hook has to see to
// kTriggerFlagOut. RuleHasEnded reads that flag, and a player without it would be put out again at
// the next check.
void RuleSetOutOfGame(int player) {
  if (g_TriggerGameHooks.pfnSetOutOfGame != nullptr) {
    g_TriggerGameHooks.pfnSetOutOfGame(player);
    return;
  }
  if (player >= 0 && player < kPlayerSlotCount) g_aPlayerRecords[player].dwFlags |= kTriggerFlagOut;
}

void RuleSetWon(int player) {
  if (g_TriggerGameHooks.pfnSetWon != nullptr) {
    g_TriggerGameHooks.pfnSetWon(player);
    return;
  }
  if (player >= 0 && player < kPlayerSlotCount) g_aPlayerRecords[player].dwFlags |= kTriggerFlagWon;
}

void RuleShowEnd(int player, LONG kind, bool showBox) {
  if (g_TriggerGameHooks.pfnShowEndScenarioMessage != nullptr)
    g_TriggerGameHooks.pfnShowEndScenarioMessage(player, static_cast<int>(kind), showBox);
}

void RuleSetGameFlags(DWORD bits) {
  if (g_TriggerGameHooks.pfnSetGameFlags != nullptr)
    g_TriggerGameHooks.pfnSetGameFlags(bits);
  else
    g_dwTriggerGameFlags |= bits;
}

// A win: in a campaign game the local player's win completes the stage and
// keeps the campaign data and the profile; then the won flag.
void RuleGiveWin(int player) {
  if ((TriggerGameFlags() & kTriggerGameCampaign) != 0 && player == g_ucLocalPlayerSlot) {
    if (g_TriggerGameHooks.pfnCampaignStageDone != nullptr) g_TriggerGameHooks.pfnCampaignStageDone();
    if (g_pScenarioTriggers != nullptr) g_pScenarioTriggers->SaveCampaignData();
    if (g_TriggerGameHooks.pfnSaveProfile != nullptr) g_TriggerGameHooks.pfnSaveProfile();
  }
  RuleSetWon(player);
}

// The team a slot plays in: the id its record stands for.
int RuleTeamOf(int slot) { return ResolveTriggerOwner(static_cast<BYTE>(slot)); }

// Existing observers keep their own countdown value when their team's deadline changes.
bool RuleIsCountdownExempt(int slot) {
  const DWORD flags = RuleSlotFlags(slot);
  return (flags & kTriggerFlagObserver) != 0 && (flags & kTriggerFlagExisting) != 0;
}

// The deadline is a point on the trigger clock in seconds, as RuleTriggerSeconds gives it, not a
// length of time.
void RuleSetTeamDeadlines(int team, float deadline) {
  for (int slot = 0; slot < kRuleSlotCount; ++slot)
    if (RuleTeamOf(slot) == team && !RuleIsCountdownExempt(slot)) g_fTriggerCountdown[slot] = deadline;
}

bool RuleIsMainBuildingType(const SEntity* entity) {
  if (entity->pType == nullptr) return false;
  for (DWORD id : kMainBuildingTypeIds)
    if (entity->pType->etiIndex.dwUniqueId == id) return true;
  return false;
}

bool RuleIsLiving(const SEntity* entity) {
  // DeadTime settles it first; without a die controller it is the only test.
  if (entity->DeadTime != 0) return false;
  return g_pCADie == nullptr || !(g_pCADie->IsDying(entity) || g_pCADie->IsDead(entity));
}

// The team's living entities that pass the test (every owner for the
// every-player codes).
template <class Test>
std::vector<SEntity*> RuleTeamEntities(int team, Test test) {
  // Gathered into a list, so callers act on the entities after the iterator has finished.
  std::vector<SEntity*> found;
  if (g_pEntityManager == nullptr) return found;
  const bool every = IsTriggerEveryPlayer(static_cast<BYTE>(team));
  // Owner -1 walks the entities of all owners; otherwise the loop still compares the owner itself.
  SEntityOwnerIterator entities(every ? -1 : team);
  while (SEntity* entity = entities.Next())
    if ((every || entity->Owner == team) && RuleIsLiving(entity) && test(entity)) found.push_back(entity);
  return found;
}

float RuleTriggerSeconds() {
  // The trigger clock counts milliseconds: 12500 gives 12.5.
  return g_pScenarioTriggers != nullptr ? static_cast<float>(g_pScenarioTriggers->m_dwTriggerTime) * 0.001f : 0.0f;
}

std::string RuleForceName(int player) {
  if (g_TriggerGameHooks.pfnForceName != nullptr) return g_TriggerGameHooks.pfnForceName(player);
  return player >= 0 && player < kPlayerSlotCount ? std::string(g_aPlayerRecords[player].strDisplayName.GetText())
                                                  : std::string();
}

void RuleShowRevealText(int player) {
  ITriggerPresentation* presentation = GetTriggerPresentation();
  std::string text = presentation != nullptr ? presentation->GetUiText(kAntiHideTextNumber) : std::string();
  if (text.empty()) text = kAntiHideTextDefault;
  // Only the first "{0}" is replaced, and 3 is its length. A text without it is shown as it
  // stands.
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, RuleForceName(player));
  ShowTriggerText(text, kAntiHideTextSeconds, false);
}

void RuleRevealTeamBuildings(int team) {
  // Each living building gets its own vision marker, shown to all players for kAntiHideRevealMs.
  for (SEntity* entity : RuleTeamEntities(team, [](SEntity* e) { return e->Id.kind == kRuleKindBuilding; })) {
    TriggerLocation place;
    place.mpPos = entity->mpPos;
    place.mpPos.sp.level = 100;
    place.mpPos.fp.z = 100.0f;
    // Half of it is the marker's sight range.
    place.iRadius = 32;
    TriggerGiveVision(kTriggerPlayerAll, place, kAntiHideRevealMs);
  }
}

}  // namespace

DWORD TriggerGameFlags() {
  return g_TriggerGameHooks.pfnGameFlags != nullptr ? g_TriggerGameHooks.pfnGameFlags() : g_dwTriggerGameFlags;
}

LONG TriggerGameDifficulty() {
  return g_TriggerGameHooks.pfnDifficulty != nullptr ? g_TriggerGameHooks.pfnDifficulty() : 0;
}

// Turns a player code of a trigger line into a record slot, or -1 when it names none. The special
// codes are tested before the plain range, so slot 5 stays 5 while -3 becomes the neutral passive
// slot. Callers must test for a negative answer before indexing.
int TriggerResultPlayer(LONG code) {
  if (code == -1 || code == kTriggerPlayerLocal)
    return g_ucLocalPlayerSlot < kPlayerSlotCount ? g_ucLocalPlayerSlot : -1;
  if (code == -3 || code == kTriggerPlayerSlot12) return kTriggerSlotNeutralPassive;
  if (code == -4 || code == kTriggerPlayerSlot13) return kTriggerSlotNeutralHostile;
  if (code >= 0 && code < kPlayerSlotCount) return static_cast<int>(code);
  return -1;
}

void SetPlayerGameResult(LONG code, LONG result, bool quiet, bool skipStatistics, bool respectCinematic) {
  // An in-game animation blocks results in all cases, a cinematic game only when the caller asks
  // for it.
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bIngameAnimation != 0) return;
  if (respectCinematic && RuleIsCinematic()) return;
  const int player = TriggerResultPlayer(code);
  // The first result stands: a player who has won or is out is left alone, so a later line cannot
  // turn a win into a loss.
  if (player < 0 || RuleHasEnded(player)) return;
  if (result == kPlayerResultWon)
    RuleGiveWin(player);
  else if (result == kPlayerResultLost)
    RuleSetOutOfGame(player);
  else
    return;
  SetServerPlayerResult(player, result);
  // Asked for before the message, so that whatever shows the end can already take it into account.
  if (skipStatistics && g_TriggerGameHooks.pfnSkipStatistics != nullptr) g_TriggerGameHooks.pfnSkipStatistics();
  RuleShowEnd(player, result, !quiet);
}

// Does not test whether the player has already ended; a caller that needs this does it first, as
// MeleeEndGameCheck does with RuleInPlay.
void EndScenarioForPlayer(LONG code, LONG kind) {
  if (RuleIsCinematic()) return;
  const int player = TriggerResultPlayer(code);
  if (player < 0) return;
  // The finished kind only shows the message; neither the player's flags nor the server's result
  // change.
  if (kind == kTriggerEndFinished) {
    RuleShowEnd(player, kTriggerEndFinished, true);
    return;
  }
  if (kind == kTriggerEndVictory)
    RuleGiveWin(player);
  else if (kind == 1 || kind == 2)
    RuleSetOutOfGame(player);
  else
    return;
  SetServerPlayerResult(player, kind);
  RuleShowEnd(player, kind, true);
}

// Runs one step of the end-game rule and answers true only in the evaluation that ends the game. A
// player in play without a building of their own or of a qualifying ally is put out; when nobody
// in play has an enemy left, the remaining side wins.
bool MeleeEndGameCheck() {
  // A building count of 0 defeats a player at once, so no verdict is given in server frames 0 to
  // 2, during loading or before the game runs.
  if (g_pGameServer == nullptr || g_pGameServer->m_iServerFrame <= 2) return false;
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bLoading != 0) return false;
  if (g_bGSLoadingSavedState != 0) return false;
  if ((TriggerGameFlags() & kTriggerGameRunning) == 0) return false;

  bool allies[kRuleSlotCount][kRuleSlotCount] = {};
  for (int i = 0; i < kRuleSlotCount; ++i) {
    if (!RuleInPlay(i)) continue;
    // Only an alliance declared from both sides counts: if 2 treats 5 as an ally but 5 does not
    // return it, the pair stays false.
    for (int j = 0; j < kRuleSlotCount; ++j)
      allies[i][j] = i != j && TriggerGetRelation(i, j) == kRelationAlly && TriggerGetRelation(j, i) == kRelationAlly;
  }
  auto hasBuilding = [](int slot) { return CountPlayerEntities(slot, kRuleKindBuilding, kRuleSurvivalCategory) > 0; };
  auto hasEnemy = [](int slot) { return CountPlayersByRelation(slot, kRelationEnemy) > 0; };

  for (int p = 0; p < kRuleSlotCount; ++p) {
    if (!RuleInPlay(p)) continue;
    bool survives = hasBuilding(p) || (RuleSlotFlags(p) & kTriggerFlagObserver) != 0;
    // An ally's building keeps a player in the game as well, provided that ally carries one of the
    // two status flags. Observers survive without any building.
    for (int j = 0; j < kRuleSlotCount && !survives; ++j)
      survives =
          allies[p][j] && (RuleSlotFlags(j) & (kTriggerFlagStatus3 | kTriggerFlagStatus4)) != 0 && hasBuilding(j);
    if (!survives) {
      if (RuleIsCinematic()) return false;
      RuleSetOutOfGame(p);
      SetServerPlayerResult(p, kPlayerResultLost);
      RuleShowEnd(p, kTriggerEndDefeat, true);
      // One defeat per evaluation. It can change relations and counts, so the rest is judged
      // afresh next time: two players without buildings go out in two evaluations.
      return false;
    }
    if (hasEnemy(p)) continue;
    // A slot that has left the game keeps its enemies; only those still in
    // play decide whether the game goes on.
    bool anyEnemy = false;
    for (int k = 0; k < kRuleSlotCount && !anyEnemy; ++k) anyEnemy = RuleInPlay(k) && hasEnemy(k);
    if (anyEnemy) continue;
    for (int k = 0; k < kRuleSlotCount; ++k) {
      // The winners are p and the mutual allies still in play; observers are passed over here and
      // told below.
      if (!RuleInPlay(k) || (k != p && !allies[p][k]) || (RuleSlotFlags(k) & kTriggerFlagObserver) != 0) continue;
      EndScenarioForPlayer(k, kTriggerEndVictory);
    }
    if (!RuleIsCinematic()) {
      // Existing observers neither win nor lose; they get the finished message, over all record
      // slots and not just the first 12.
      for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
        const DWORD flags = RuleSlotFlags(slot);
        if ((flags & kTriggerFlagObserver) != 0 && (flags & kTriggerFlagExisting) != 0)
          RuleShowEnd(slot, kTriggerEndFinished, true);
      }
    }
    RuleSetGameFlags(kTriggerGameOver);
    return true;
  }
  return false;
}

// Moves each team through its states: 0 no countdown, 1 countdown running, 2 buildings revealed.
// The answer is false on every path; the effects are what counts.
bool AntiHideTheFarmCheck() {
  if (g_pScenarioTriggers == nullptr) return false;
  BYTE* states = g_pScenarioTriggers->m_aTeamCountdown;
  const float now = RuleTriggerSeconds();
  for (int p = 0; p < kRuleSlotCount; ++p) {
    const int team = RuleTeamOf(p);
    // The team number indexes the 12 states below, so a slot that resolves to anything outside 0
    // to 11 has to be dropped here.
    if (team < 0 || team >= kRuleSlotCount || !RuleTakesPart(team)) continue;
    if (RuleHasEnded(team) || (RuleSlotFlags(team) & kTriggerFlagObserver) != 0) {
      RuleSetTeamDeadlines(team, 0.0f);
      continue;
    }
    const bool hasMain = !RuleTeamEntities(team, [](SEntity* e) { return RuleIsMainBuildingType(e); }).empty();
    if (hasMain) {
      // A main building ends a running countdown by moving its deadline to now. State 2 is left as
      // it is, so a team is revealed once until the states are cleared.
      if (states[team] == 1) {
        RuleSetTeamDeadlines(team, now);
        states[team] = 0;
      }
      continue;
    }
    if (states[team] == 0) {
      // The countdown starts for the whole alliance: at second 100 the deadline becomes 100 plus
      // kAntiHideCountdownSeconds. The team's own start also comes from this loop, so it depends
      // on TriggerGetRelation for a team and itself.
      for (int q = 0; q < kRuleSlotCount; ++q) {
        const int other = RuleTeamOf(q);
        if (other < 0 || other >= kRuleSlotCount || !RuleInPlay(other)) continue;
        if ((RuleSlotFlags(other) & kTriggerFlagObserver) != 0) continue;
        if (TriggerGetRelation(team, other) != kRelationAlly || states[other] != 0) continue;
        RuleSetTeamDeadlines(other, now + static_cast<float>(kAntiHideCountdownSeconds));
        states[other] = 1;
      }
      // Ends the pass once a team without a main building is met in state 0; later slots wait for
      // the next evaluation.
      return false;
    }
    if (states[team] == 1 && g_pScenarioTriggers->GetCountdownSeconds(team) == 0) {
      RuleRevealTeamBuildings(team);
      RuleShowRevealText(team);
      // Without this step the text and the markers would come again at each evaluation after the
      // countdown has run out.
      states[team] = 2;
    }
  }
  return false;
}

// Puts the map entity trigger on the units and buildings of one map, or takes it off. Putting it
// on notes which of them were anchored, and taking it off anchors those again, so the two calls
// work as a pair through m_AnchoredEntities.
void SetEntitiesActionOnMap(LONG mapNumber, bool remove) {
  CMap* map = TriggerMapByNumber(mapNumber);
  if (map == nullptr || g_pEntityManager == nullptr || g_pCAOnTrigger == nullptr) return;
  std::vector<EntityId>* anchored = g_pScenarioTriggers != nullptr ? &g_pScenarioTriggers->m_AnchoredEntities : nullptr;
  // Collected first, so that no trigger is added or removed while the active chain is being
  // walked.
  std::vector<SEntity*> entities;
  for (SEntityLink* link = g_pEntityManager->GetActiveChain().pHead; link != nullptr; link = link->pNext) {
    SEntity* entity = link->pEntity;
    if ((entity->Id.kind == kRuleKindUnit || entity->Id.kind == kRuleKindBuilding) &&
        entity->mpPos.eidMap.SameEntity(map->m_eidOwn))
      entities.push_back(entity);
  }
  for (SEntity* entity : entities) {
    _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(entity, kMapEntityTriggerTypeId);
    if (remove) {
      if (trigger != nullptr) g_pCAOnTrigger->RemoveEntityTrigger(entity, trigger);
      continue;
    }
    // An entity that has the trigger keeps that one, so a repeated call neither stacks triggers
    // nor notes an anchor twice.
    if (trigger != nullptr) continue;
    // Read before the trigger is added, so the list holds the state the entity had without it.
    if (anchored != nullptr && g_pCAMove != nullptr && g_pCAMove->IsAnchored(entity)) anchored->push_back(entity->Id);
    g_pCAOnTrigger->AddItemTriggerFor(entity, kMapEntityTriggerTypeId, nullptr);
  }
  if (!remove || anchored == nullptr) return;
  // The list keeps ids instead of pointers because an entity may be gone by now; one that no
  // longer resolves, or stands on another map, is not anchored.
  for (const EntityId& id : *anchored) {
    SEntity* entity = id.Resolve();
    if (entity != nullptr && g_pCAMove != nullptr && entity->mpPos.eidMap.SameEntity(map->m_eidOwn))
      g_pCAMove->SetAnchored(entity, true);
  }
  anchored->clear();
}
