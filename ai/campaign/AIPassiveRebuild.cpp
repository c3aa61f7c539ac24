/*
 * Keeps a list of building sites and orders a building again where its type can be placed and no
 * enemy power is near. Sites come in through AddSite and AddBuilding, which reset the timer, or
 * from a saved record. Think walks the list only while no building work is pending, and hands the
 * sites that pass to RequestBuilding. It also leaves its last candidate in m_lTarget and
 * m_bEnemyNear, which PrintGoal turns into text. No site is taken off the list after an order; one
 * that cannot be placed is skipped and looked at again in a later think.
 */
#include "ai/campaign/AIPassiveRebuild.h"

#include <cstdio>
#include <cstring>

#include "ai/army/AIMilitary.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIPassiveRebuildCreator, CAITactics_PassiveRebuild);

const char* AIRebuildTypeName(const SEntityType* type) {
  // The result goes to a %s in PrintGoal, so a missing type or name becomes empty text instead of
  // a null pointer.
  return type != nullptr && type->szName.GetText() != nullptr ? type->szName.GetText() : "";
}
}  // namespace

CAITactics_PassiveRebuild::CAITactics_PassiveRebuild(CAIPlayer* player) {
  InitThink(player, kInterval);
  Activate();
}

CAITactics_PassiveRebuild::CAITactics_PassiveRebuild(SAILoad, CXxxMemStream& stream)
    : CAITactics_Build(kAILoad, stream) {
  // The sites come back as they were, with their buildings' ids; the timer
  // read with the tactic part stands (re-adding the sites would ask for an
  // early think that the uninterrupted game never had).
  SerializeSites(stream);
}

CAIClassRegistration* CAITactics_PassiveRebuild::GetAIClassRegistration() const {
  // The lookup runs on the first call only and its result is kept, so the class has to be
  // registered by then.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_PassiveRebuild::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

CAITactics_PassiveRebuild* CAITactics_PassiveRebuild::FindOrCreate(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  // A node found under the name but of another type counts as none, and a new tactic is made.
  if (auto* found = dynamic_cast<CAITactics_PassiveRebuild*>(player->FindThinkNode(AIClassName()))) return found;
  return AINew<CAITactics_PassiveRebuild>(player, player);
}

void CAITactics_PassiveRebuild::AddSite(const MapPos& pos, const SEntityType* type) {
  if (type == nullptr) return;
  SSite site;
  site.mpPos = pos;
  site.pType = type;
  m_Sites.push_back(site);
  ResetTimer();
}

void CAITactics_PassiveRebuild::AddBuilding(const SEntity* building) {
  if (building == nullptr || m_pAIPlayer == nullptr) return;
  // The building's own record (its owner's table), else the player's
  // record of its index.
  const SEntityType* type =
      building->pType != nullptr ? building->pType : GetPlayerEntityType(building->wTypeIndex, m_pAIPlayer->GetSlot());
  if (type == nullptr) return;
  SSite site;
  site.idBuilding = building->Id;
  site.mpPos = building->mpPos;
  site.pType = type;
  m_Sites.push_back(site);
  ResetTimer();
}

bool CAITactics_PassiveRebuild::CanPlace(const SSite& site) const {
  return site.pType != nullptr && m_pAIPlayer != nullptr &&
         CanPlaceEntityType(site.pType, site.mpPos, m_pAIPlayer->GetSlot(), true);
}

bool CAITactics_PassiveRebuild::HasNothingToRebuild() const {
  for (const SSite& site : m_Sites)
    if (CanPlace(site)) return false;
  // An empty list also ends here, so Think returns before it counts any work.
  return true;
}

void CAITactics_PassiveRebuild::Think() {
  // Cleared before the early returns, so a think that orders nothing does not leave the former
  // target in the goal text.
  m_lTarget = -1;
  m_bEnemyNear = 0;
  if (HasNothingToRebuild()) return;
  // Building work pending: build tactics under way and build orders not
  // yet run.
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  // Without a produce check only the pending orders count. The sum is taken once, before the loop,
  // so an order for the first site does not hold back the later ones in the same think.
  const DWORD pending = (check != nullptr ? check->CountBuildsInProgress(nullptr) : 0) +
                        CAIP_ProduceCheck::CountPendingBuildOrders(m_pAIPlayer);
  if (pending != 0) return;
  const CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  for (std::size_t i = 0; i < m_Sites.size(); ++i) {
    const SSite& site = m_Sites[i];
    if (!CanPlace(site)) continue;
    // The loop does not stop at a match: with sites 0 and 2 free, both are examined and the target
    // ends as 2, with m_bEnemyNear telling about site 2 alone.
    m_lTarget = static_cast<LONG>(i);
    // Without a military part the enemy power counts as zero and the site is ordered.
    const float enemy = military != nullptr ? military->EnemyPowerNear(site.mpPos, kEnemyReach, 0).GetPower() : 0.0f;
    if (enemy == 0.0f) {
      m_bEnemyNear = 0;
      // The request gets a pointer to this copy, not into the site list.
      const MapPos at = site.mpPos;
      RequestBuilding(site.pType, false, &at, true);
    } else {
      m_bEnemyNear = 1;
    }
  }
}

void CAITactics_PassiveRebuild::PrintGoal(std::string& text) const {
  char line[256];
  if (m_lTarget >= 0 && static_cast<std::size_t>(m_lTarget) < m_Sites.size()) {
    const SSite& site = m_Sites[static_cast<std::size_t>(m_lTarget)];
    // Three sites with the last candidate a type named Farm at (12, 40) give "Num,3 Target, (12
    // 40)Farm Enemy, false".
    std::snprintf(line, sizeof(line), "Num,%d Target, (%d %d)%s Enemy, %s", static_cast<int>(m_Sites.size()),
                  static_cast<int>(site.mpPos.sp.x), static_cast<int>(site.mpPos.sp.y), AIRebuildTypeName(site.pType),
                  m_bEnemyNear != 0 ? "true" : "false");
  } else {
    std::snprintf(line, sizeof(line), "Num,%d NoTarget", static_cast<int>(m_Sites.size()));
  }
  text += line;
}

int CAITactics_PassiveRebuild::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  std::string text;
  PrintGoal(text);
  // One byte is kept for the terminator: a text of 25 characters in a buffer of 10 is cut to 9,
  // and 9 is returned.
  const std::size_t length = text.size() < static_cast<std::size_t>(size) ? text.size()
                                                                          : static_cast<std::size_t>(size) - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

void CAITactics_PassiveRebuild::SerializeSites(CXxxMemStream& stream) {
  DWORD count = static_cast<DWORD>(m_Sites.size());
  SerializeValue(stream, count);
  if (!stream.IsSaving()) {
    // Refused before the list is sized, so a damaged count cannot ask for a huge allocation.
    if (count > kMostSites) throw CXxxException(XXX_E_BADFORMAT);
    m_Sites.assign(count, SSite());
  }
  for (SSite& site : m_Sites) {
    AISerializeEntityId(stream, site.idBuilding);
    AISerializeMapPos(stream, site.mpPos);
    SerializeEntityType(stream, site.pType);
    // A site without a type has nothing to rebuild: no writer makes one.
    if (!stream.IsSaving() && site.pType == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  }
}

void CAITactics_PassiveRebuild::SerializeState(CXxxMemStream& stream) {
  // The tactic part comes first because the loading constructor reads it in its base class before
  // it reads the sites.
  SaveBase(stream);
  SerializeSites(stream);
}

_VirtualStruct* CAITactics_PassiveRebuild::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_PassiveRebuild>(stream);
}
