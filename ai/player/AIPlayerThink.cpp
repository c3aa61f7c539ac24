// The computer player's think: every third server frame, the parts in
// their order and the think nodes at their own periods, inside the AI's
// exception guard; the first think's set-up, the situation, the relations
// and the choice of race and strategy.
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AINeutralMonsters.h"
#include "ai/bases/AIBaseList.h"
#include "ai/chat/AIChat.h"
#include "ai/debug/AIDebugView.h"
#include "ai/economy/AINearWalks.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AIThink.h"
#include "ai/AIConsole.h"
#include "ai/script/AIServerScript.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/tactics/AIRushTactic.h"
#include "ai/production/AIResMgr.h"
#include "chess/ChessComponent.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The frames the computer players think on: every third.
constexpr DWORD kAIThinkFramePeriod = 3;
// The situation is recomputed every 30 thinks.
constexpr DWORD kAISituationPeriod = 30;

// One think of a part that thinks, when it is there (its own think keeps its
// own pace).
void AIThinkPart(CAIP* part) {
  if (CAIThink* node = AICachedCast<CAIThink>(part)) node->Think();
}

}  // namespace

void CAIPlayer::Think() {
  const DWORD frame = XxxGetGameServerFrame();
  if (frame == 0 || frame % kAIThinkFramePeriod != 0 || g_AXChess.IsActive()) return;
  g_bAIBusy = 1;
  m_bExceptionCountedByNode = false;
  try {
    {
      CAIMeasureScope engine(eAIMeasureEngine);
      g_pAICurrentPlayer = this;
      m_bThinking = 1;
      m_dwFrame = frame;
      ++m_dwPassStamp;
      {
        CAIMeasureScope temp(eAIMeasureTemp);
        PreThink();
      }
      // Before anything reads the grids: the units that left since the
      // last think leave the power part's lists (as a save leaves them out).
      if (CAIP_Power* power = AIGetPowerPart(this)) power->DropLeftUnits();
      UpdateDeadRecords();
      ProcessNotifications();
      RunNewElementSteps();
      RetireEvents();
      {
        CAIMeasureScope world(eAIMeasureWorldThink);
        if (CAIP_Power* power = AIGetPowerPart(this)) power->ProcessUpdates();
      }
      AIThinkPart(m_pProduction);
      if (CAIP_ResMgr* manager = AIGetResMgr(this)) manager->Step();
      if (CAIP_Military* military = AIGetMilitary(this)) military->Think();
      {
        CAIMeasureScope map(eAIMeasureMapThink);
        if (CAIP_Map* map = AIGetMapPart(this)) map->ProcessPendingLandCells();
      }
      AIThinkPart(m_pTeam);
      if (CAIP_Chat* chat = AIGetChat(this)) chat->Think();
    }
    {
      CAIMeasureScope think(eAIMeasureThink);
      RunThinkNodes();
    }
    // The script's run, once per think after the think nodes.
    if (m_pScript != nullptr) m_pScript->Think();
    m_bThinking = 0;
    // An exception of the debug step is counted and the think goes on.
    try {
      if (CAIP_DebugView* view = AIGetDebugView(this))
        view->Think();
      else
        AIThinkPart(m_pDebugGfx);
    } catch (const CXxxCException&) {
      OnDebugException();
    } catch (const std::exception&) {
      OnDebugException();
    }
    g_bAIBusy = 0;
  } catch (const CXxxCException&) {
    OnThinkException();
  } catch (const std::exception&) {
    OnThinkException();
  }
  // In every case: no query of this think stays open.
  if (g_pGameServer != nullptr && g_pGameServer->m_pPathFinder != nullptr) g_pGameServer->m_pPathFinder->ResetSearchObject();
  CAreaQuery::EndAll();
  CShapeQuery::EndAll();
  // Every 10th think the power blocks are drawn while the debug flag value
  // 2 is set; the military blocks come with the military part.
  if (m_dwThinkCount % 10 == 0) ShowPowerBlocks();
  // The view's groups of the two block pictures are emptied every tenth
  // think while their debug flag is off.
  if (m_dwThinkCount % 10 == 0)
    if (CAIP_DebugView* view = AIGetDebugView(this)) {
      if ((m_dwDebugFlags & 1) == 0) view->ClearGroup("ShowMilitaryBlocks");
      if ((m_dwDebugFlags & kAIDebugPowerBlocks) == 0) view->ClearGroup("EMPBlock_DebugShow");
    }
}

void CAIPlayer::ShowPowerBlocks() {
  CAIP_Power* power = AIGetPowerPart(this);
  if (power == nullptr) return;
  CDebugGfxElement& element = power->GetDebugElement();
  element.Clear();
  if ((m_dwDebugFlags & kAIDebugPowerBlocks) == 0) return;
  for (_VElement* at = power->GetElements().head; at != nullptr; at = at->next)
    if (const auto* world = dynamic_cast<const CAIE_World*>(static_cast<CAIElementLink*>(at)->m_pElement))
      world->ShowEMPBlocks(element, true, true);
}

void CAIPlayer::OnDebugException() {
  if (!m_bExceptionCountedByNode) ++g_dwAIExceptionCount;
  m_bExceptionCountedByNode = false;
  g_bAIStackLogging = 0;
}

void CAIPlayer::OnThinkException() {
  if (!m_bExceptionCountedByNode) ++g_dwAIExceptionCount;
  m_bExceptionCountedByNode = false;
  g_bAIStackLogging = 0;
  m_bThinking = 0;
  g_bAIBusy = 0;
  if (g_dwAIExceptionCount >= kAIExceptionLogLimit) return;
  XxxLog("AIException CAIPlayer::Think  GameTime %dsec  Frame %d (%d,%d)", static_cast<int>(AIGameTime() / 1000),
         static_cast<int>(XxxGetGameServerFrame()), static_cast<int>(m_ucSlot), static_cast<int>(m_dwThinkCount));
  XxxLog("Id %d  Name %s", static_cast<int>(m_ucSlot), GetPlayerName());
}

void CAIPlayer::PreThink() {
  ++m_dwThinkCount;
  m_dwThinkTime = m_dwClock = AIGameTime();
  if (m_dwThinkCount % kAISituationPeriod == 0) UpdateSituation();
  if (m_bFirstThink == 0) {
    UpdateRelations();
    return;
  }
  for (int slot = 0; slot < kAIRelationSlots; ++slot) m_aucRelations[slot] = GetPlayerRelation(m_ucSlot, slot);
  UpdateSituation();
  InitTimeFactor();
  // A loaded player's records were given again while it loaded.
  if (m_bReplayLoaded == 0) GiveEveryEntityItsRecord();
  // The lands: the slot-12 player numbers them, every other player reads
  // its table from now on.
  if (CAIP_Map* map = AIGetMapPart(this)) map->AnalyseLands();
  // The expansion spots: the slot-12 player computes them, every other
  // player takes its views.
  if (CAIP_Map* map = AIGetMapPart(this)) map->InitExpansionSpots();
  // The slot's strategy choice is taken once, now; the centre keeps it.
  if (CAIStrategyCenter* center = AIGetStrategyCenter(this)) center->ReadChoice();
  // A player saved before its first think starts its strategy now, as the
  // uninterrupted game did.
  StartStrategy();
  // The neutral monsters' player groups its camps once.
  if (m_ucSlot == kAINeutralMonsterSlot) (void)AIGroupNeutralMonsters(this, kAINeutralClusterRadius);
  m_bFirstThink = 0;
}

void CAIPlayer::InitTimeFactor() {
  if (CAIP_Settings* settings = AIGetSettings(this)) settings->Init();
}

SAITimeFactor CAIPlayer::GetTimeFactor() const {
  SAITimeFactor factor;
  factor.abSwitches[3] = 1;
  if (const CAIP_Settings* settings = AIGetSettings(this)) {
    factor.fFactor = settings->m_fTimeFactor;
    factor.abSwitches[0] = settings->m_bAggressiveOthers;
    factor.abSwitches[1] = settings->m_bAggressiveFighters;
    factor.abSwitches[2] = settings->m_bRetreatWounded;
    factor.abSwitches[3] = settings->m_bRotateSpells;
  }
  return factor;
}

void CAIPlayer::GiveEveryEntityItsRecord() {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    SAIEntity* record = GetEntityRecord(entity);
    if (record == nullptr) continue;
    SetUpRecord(*record, entity);
    UpdateRecord(*record, entity);
  }
}

namespace {

// The dead entities of the table, in slot order.
bool AIWalkDeadEntities(const SAINearWalkKey&, void (*visit)(SEntity*, void*), void* context) {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next())
    if (entity->DeadTime != 0) visit(entity, context);
  return true;
}

}  // namespace

void CAIPlayer::UpdateDeadRecords() {
  // Every computer player of an AI step looks for the same dead entities:
  // the table is walked by the first of them only.
  AIWalkNear(kAIDeadEntitiesWalk, &AIWalkDeadEntities, &CAIPlayer::VisitDeadEntity, this);
}

void CAIPlayer::VisitDeadEntity(SEntity* entity, void* context) {
  auto* player = static_cast<CAIPlayer*>(context);
  SAIEntity* record = player->GetEntityRecord(entity);
  if (record == nullptr || !record->Matches(entity->Id)) return;
  // Its mover element goes (with it the unit leaves its block and its
  // army) and its world-unit element (the power part and the world units'
  // list let it go), as a loaded game's set-up gives a dead entity
  // neither. The other elements of a dead unit the save passes over.
  for (const EAIEntityElement kind : {eAIElementMover, eAIElementWorldUnit}) {
    CAIE*& element = record->apElements[kind];
    if (element == nullptr) continue;
    CAIE* owned = element;
    element = nullptr;
    owned->Delete();
  }
}

void CAIPlayer::UpdateSituation() {
  if (m_ucSlot == kSpecialPlayerKindA) {
    m_dwSituation = 0;
    return;
  }
  DWORD counts[3] = {0, 0, 0};
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    if ((g_aPlayerRecords[slot].dwFlags & kPlayerFlagActive) == 0) continue;
    const BYTE relation = slot == m_ucSlot ? kRelationAlly : GetPlayerRelation(m_ucSlot, slot);
    if (relation <= kRelationEnemy) ++counts[relation];
  }
  if (counts[kRelationEnemy] == 0)
    m_dwSituation = 0;
  else if (counts[kRelationAlly] > 1)
    m_dwSituation = 3;
  else
    m_dwSituation = counts[kRelationEnemy] == 1 ? 1 : 2;
}

void CAIPlayer::UpdateRelations() {
  for (int slot = 0; slot < kAIRelationSlots; ++slot) {
    const BYTE relation = GetPlayerRelation(m_ucSlot, slot);
    if (relation == m_aucRelations[slot]) continue;
    m_aucRelations[slot] = relation;
    // Only that player's entities are looked at again.
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      if (entity->Owner != slot) continue;
      SAIEntity* record = GetEntityRecord(entity);
      if (record == nullptr) continue;
      record->ReleaseRecord();
      SetUpRecord(*record, entity);
      UpdateRecord(*record, entity);
    }
  }
}

void CAIPlayer::ChooseRace() {
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  const bool teamMelee = facts.pfnIsTeamMelee != nullptr && facts.pfnIsTeamMelee();
  if (m_dwMode == kAIModeScenarioDriven || teamMelee) {
    const LONG nation = facts.pfnNationId != nullptr ? facts.pfnNationId(m_ucSlot) : 0;
    m_ucRace = static_cast<BYTE>(nation);
    return;
  }
  for (int race = 0; race < 3; ++race) {
    if (CountOwned(GetRaceKeyType(race)) != 0) {
      m_ucRace = static_cast<BYTE>(race);
      return;
    }
  }
  // Which of the resource account's units can build a race's key type, and
  // the second key type of race 2, come with the race tables and the
  // resource account.
  m_ucRace = 0;
}

const SEntityType* CAIPlayer::GetRaceKeyType(int race) const {
  // The race records, which name the key types, come with the race
  // tables: none yet.
  (void)race;
  return nullptr;
}

void CAIPlayer::StartStrategy() {
  ChooseRace();
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  if (m_dwMode != kAIModeSelfDriven) return;
  // The rush mode replaces the strategy of the players that choose one
  // (the neutral players keep theirs).
  if (facts.pfnIsMultipleInstance != nullptr && facts.pfnIsMultipleInstance()) {
    CAIThink* rush = AINew<CAITactics_Army_Rush>(this, this);
    m_hRushTactic = rush != nullptr ? rush->GetHandle() : CXxxObjectHandle();
    return;
  }
  InitStrategy();
  // The bases of the buildings the player starts with.
  if (CAIP_BaseList* bases = AIGetBaseList(this)) bases->CreateInitialBases();
  // The military part's start comes with its part.
}

void CAIPlayer::InitStrategy() {
  // The slot's script, when one is named: the strategy.
  const char* name = m_ucSlot < kAIPlayerTextCount ? g_AIConsole.m_aszPlayerTexts[m_ucSlot] : "";
  if (name[0] != '\0' && m_pScript == nullptr) {
    char copy[kAIPlayerTextSize] = {};
    std::memcpy(copy, name, kAIPlayerTextSize - 1);
    std::unique_ptr<CAIServerScript> script = CompileAIScript(this, copy);
    for (int redirects = 0; script != nullptr && script->IsRedirect() && redirects < kAIScriptRedirectsMost;
         ++redirects) {
      const std::string next = script->GetRedirect();
      script.reset();
      script = CompileAIScript(this, next.c_str());
    }
    if (script != nullptr) {
      m_pScript = script.release();
      m_bStrategyStarted = 1;
      return;
    }
  }
  if (m_pRandom != nullptr) m_pRandom->Next();
  if (m_ucRace > 2) return;
  // The race's skirmish tactic, made directly (so every program that
  // links the player links the race tactics too).
  if (AINewRaceSkirmishTactic(this, m_ucRace) != nullptr) m_bStrategyStarted = 1;
}

void CAIPlayer::RunNewElementSteps() {
  m_pElementOwnerCursor = m_ElementOwners.head;
  while (m_pElementOwnerCursor != nullptr) {
    auto* node = static_cast<CAIElementOwner::CNode*>(m_pElementOwnerCursor);
    m_pElementOwnerCursor = node->next;
    if (node->m_pOwner == nullptr) break;
    node->m_pOwner->RunNewElementStep();
  }
  m_pElementOwnerCursor = nullptr;
}

void CAIPlayer::RunThinkNodes() {
  if (m_pThinkNodes == nullptr) return;
  m_ThinkSnapshot.clear();
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next)
    if (CAIThink* node = ThinkNodeOf(element)) m_ThinkSnapshot.push_back(node->GetHandle());
  // The walk works on the snapshot: nodes may leave or join the chain.
  for (std::size_t i = 0; i < m_ThinkSnapshot.size(); ++i)
    if (CAIThink* node = CAIHandle<CAIThink>(m_ThinkSnapshot[i]).Get()) node->RunThink();
}

CAIThink* CAIPlayer::GetRushTactic() const { return CAIHandle<CAIThink>(m_hRushTactic).Get(); }
CAIThink* CAIPlayer::GetCampaignGeneral() const { return CAIHandle<CAIThink>(m_hCampaignGeneral).Get(); }
