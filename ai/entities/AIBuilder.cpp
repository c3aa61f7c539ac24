/*
 * Ties a worker to the construction site it builds on and to the AI object that assigned it, and
 * answers whether it can take a build. SyncSite reads the worker's current job and moves the site
 * link to match, while ClearSite and SetSite send the site a count change of -1 or +1. The owner
 * is kept as a handle and looked up at each use. Word to sites and owners goes through one
 * replaceable table of functions, in which single entries may be null.
 */
#include "ai/entities/AIBuilder.h"

#include "ai/entities/AIEntity.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/actions/ActionElement.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"

namespace {

// The action kind under which a build requirement chain is evaluated.
constexpr DWORD kAIBuildRequirementKind = 2;

// Until the build plans and construction elements come, a builder given
// back joins the player's pool of idle workers and nothing else is told.
void AIGiveBackToIdlePool(CAIPlayer& player, SAIEntity& worker) { player.ReturnToIdlePool(worker.pEntity); }

const SAIBuilderLinks g_AINoBuilderLinks = {nullptr, nullptr, nullptr, &AIGiveBackToIdlePool};
// Never null, so callers test only the entry they are about to call.
const SAIBuilderLinks* g_pAIBuilderLinks = &g_AINoBuilderLinks;

}  // namespace

void AISetBuilderLinks(const SAIBuilderLinks* links) {
  // The pointer is kept and the table is not copied, so a caller's table must outlive its
  // installation.
  g_pAIBuilderLinks = links != nullptr ? links : &g_AINoBuilderLinks;
}

CAIE_Builder::CAIE_Builder(SAIEntity* record, SEntity* entity) {
  m_pRecord = record;
  m_pEntity = entity;
  // The worker part keeps its workers when it comes.
}

CAIE_Builder::~CAIE_Builder() {
  if (CAIP* owner = GetOwner()) {
    // A bound, current record with an owner that did not abort passes false below; either
    // condition alone makes it true.
    const bool unbound = m_pRecord == nullptr || m_pRecord->pEntity == nullptr || !m_pRecord->IsCurrent();
    const bool aborted = g_pAIBuilderLinks->pfnOwnerAborted != nullptr && g_pAIBuilderLinks->pfnOwnerAborted(*owner);
    if (g_pAIBuilderLinks->pfnOwnerLostBuilder != nullptr)
      g_pAIBuilderLinks->pfnOwnerLostBuilder(*owner, unbound || aborted);
  }
  ClearSite();
}

bool CAIE_Builder::CanBuild(const SEntityType* type) const {
  if (m_bBlocked != 0 || type == nullptr || m_pEntity == nullptr || m_pEntity->pType == nullptr) return false;
  const BuildShell* shell = m_pEntity->pType->BuildShell.get();
  if (shell == nullptr || !AIHasData(m_pEntity, ED_BUILD)) return false;
  // Only the low 16 bits of both ids are compared: 0x00010005 and 0x00020005 both give 5 and
  // match.
  const WORD key = static_cast<WORD>(type->etiIndex.dwUniqueId);
  for (const SBuildableType& buildable : shell->buildableTypes)
    if (static_cast<WORD>(buildable.eti.dwUniqueId) == key) return true;
  return false;
}

bool CAIE_Builder::CanStartBuild(const SEntityType* type) const {
  if (!CanBuild(type)) return false;
  _TgActElement* chain = type->OnBuildShell != nullptr ? type->OnBuildShell->pTgAC_Condition.pChain : nullptr;
  return RunActionChainKind2(m_pEntity, m_pEntity, kAIBuildRequirementKind, chain) != 0;
}

SEntity* CAIE_Builder::GetCurrentJob() const {
  if (m_pEntity == nullptr) return nullptr;
  return AIGetEntityActivity().pfnBuildTarget(m_pEntity);
}

bool CAIE_Builder::IsBusy() const {
  if (GetCurrentJob() != nullptr) return true;
  return m_pRecord != nullptr && AIHasReferenceOfKind(*m_pRecord, kAIRefBuildAssignment);
}

bool CAIE_Builder::IsIdle() const {
  // Without a record the state test is skipped, and the blocked flag and the job decide alone.
  if ((m_pRecord != nullptr && m_pRecord->ucState != 0) || m_bBlocked != 0) return false;
  return !IsBusy();
}

// Does not lower the count of a site linked before, so call ClearSite first, as SyncSite does.
void CAIE_Builder::SetSite(SAIEntity* site) {
  m_hSite.SetFrom(site);
  if (site != nullptr && g_pAIBuilderLinks->pfnChangeSiteBuilders != nullptr)
    g_pAIBuilderLinks->pfnChangeSiteBuilders(*site, 1);
}

void CAIE_Builder::ClearSite() {
  if (m_hSite.IsValid() && g_pAIBuilderLinks->pfnChangeSiteBuilders != nullptr)
    g_pAIBuilderLinks->pfnChangeSiteBuilders(*m_hSite.GetRecord(), -1);
  m_hSite.Clear();
}

void CAIE_Builder::SyncSite() {
  if (GetOwner() == nullptr) return;
  SEntity* job = GetCurrentJob();
  CAIPlayer* player = m_pRecord != nullptr ? m_pRecord->pAIPlayer : nullptr;
  // A job without a record for this player gives null, which clears the link just as having no job
  // does.
  SAIEntity* site = job != nullptr && player != nullptr ? player->GetEntityRecord(job) : nullptr;
  if (site == nullptr) {
    ClearSite();
    return;
  }
  // An unchanged site gets no count change; moving from valid site A to B sends -1 to A, then +1
  // to B.
  if (m_hSite.IsValid() && m_hSite.GetRecord() == site) return;
  ClearSite();
  SetSite(site);
}

void CAIE_Builder::SetOwner(const CAIP* owner) {
  m_hOwner = owner != nullptr ? owner->GetHandle() : CXxxObjectHandle();
}

CAIP* CAIE_Builder::GetOwner() const { return AIObjectOf(m_hOwner); }

void CAIE_Builder::Release(bool giveBack) {
  ClearSite();
  // With the owner dropped here, a later destruction finds none and reports no lost builder.
  ClearOwner();
  CAIPlayer* player = m_pRecord != nullptr ? m_pRecord->pAIPlayer : nullptr;
  // A non-null player implies a non-null record, so the record can be dereferenced without its own
  // test.
  if (giveBack && player != nullptr && g_pAIBuilderLinks->pfnGiveBackWorker != nullptr)
    g_pAIBuilderLinks->pfnGiveBackWorker(*player, *m_pRecord);
}

// The locals serve both directions: saving fills them from the builder, and loading overwrites
// them. A null builder still passes the same fields through the stream, which keeps the position
// right for whatever follows.
void CAIE_Builder::SerializeLinks(CXxxMemStream& stream, CAIE_Builder* builder) {
  BYTE blocked = builder != nullptr ? builder->m_bBlocked : 0;
  CAIEntityHandle site = builder != nullptr ? builder->m_hSite : CAIEntityHandle();
  CXxxObjectHandle owner = builder != nullptr ? builder->m_hOwner : CXxxObjectHandle();
  SerializeValue(stream, blocked);
  // Thrown before the builder is touched, so a bad byte leaves its links as they were.
  if (!stream.IsSaving() && blocked > 1) throw CXxxException(XXX_E_BADFORMAT);
  site.Serialize(stream);
  SerializeWeakReference(stream, owner);
  if (stream.IsSaving() || builder == nullptr) return;
  // The links as they were saved: the site's builder count was raised by
  // the site's own record when it was saved.
  builder->m_bBlocked = blocked;
  builder->m_hSite = site;
  builder->m_hOwner = owner;
}

CAIE* AICreateBuilderElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Builder>(&player, &record, entity);
}
