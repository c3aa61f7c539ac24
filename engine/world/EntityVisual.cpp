/*
 * Takes snapshots of an entity for drawing: one of its visual state and one of the figures behind
 * its status bars. Both functions reset the output before anything else, so whatever has no source
 * keeps its default and nothing carries over from an earlier entity. Neither changes the entity it
 * reads.
 */
#include "engine/world/EntityVisual.h"

#include <algorithm>

#include "engine/objects/W3Object.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

bool ReadEntityVisual(CW3Entity& entity, BYTE localPlayer, SEntityVisual* out) {
  *out = SEntityVisual{};
  out->entity = &entity;
  SW3EntityView* view = entity.m_pView;
  // On false only the entity pointer has been filled in.
  if (view == nullptr) return false;
  out->drawFlags = entity.GetDrawFlags();
  out->kind = static_cast<BYTE>(entity.m_Id.kind);
  out->visible = view->bVisible != 0;
  out->dying = entity.IsDying();
  SEntity* server = entity.GetServerEntity();
  // A dying entity is treated as having no server record, so the overlay, premark and rank below
  // keep their defaults even if the record still exists.
  out->server = out->dying ? nullptr : server;
  // The bound comes first so that a slot of 16 or more counts as not selected and never reaches
  // the shift.
  const bool selected = localPlayer < 16 && (entity.m_SelectedBy & (1u << localPlayer)) != 0;
  // Bit 0 always reports selection and only bits 1 to 3 come from the view: DrawFlags 0x07 gives
  // 0x06 when unselected and 0x07 when selected.
  out->visualFlags = static_cast<BYTE>((view->DrawFlags & 0x0Eu) | (selected ? 1u : 0u));
  out->flying = view->Layer == 1 ? 1 : 0;
  out->overlay = out->server != nullptr && out->kind < 3 ? 1 : 0;
  if (view->pAnim != nullptr) {
    out->object = view->pAnim->pObject;
    out->animation = view->pAnim->lUserValue;
  }
  out->animPos = view->fAnimPos;
  out->lightFactor = view->fShade;
  out->opacity = view->fAlpha;
  for (int i = 0; i < 3; ++i) out->lightFactors[i] = view->PulseColour[i];
  out->outline = view->fInvisible;
  out->owner = view->Owner;
  out->tint = view->Colour & 0x00FFFFFFu;
  out->flash = entity.GetBlink();
  out->deathTime = entity.m_DeathTime;
  out->premarked = out->server != nullptr && (out->server->dwFlags2 & kEntityFlagPremarked) != 0;
  if (out->server != nullptr) {
    const auto* attack = static_cast<const CAttackPart*>(out->server->apData[ED_ATTACK]);
    if (attack != nullptr) out->rank = attack->m_iLevel;
  }
  // Blend fields are filled only when the previous animation has an object and still carries
  // weight.
  if (view->pPrevAnim != nullptr && view->pPrevAnim->pObject != nullptr && view->fBlend > 0.0f) {
    out->blendObject = view->pPrevAnim->pObject;
    out->blendAnimation = view->pPrevAnim->lUserValue;
    out->blendPos = view->fPrevAnimPos;
    out->blendWeight = view->fBlend;
  }
  return true;
}

void ReadStatusBarSources(const SEntity* entity, SStatusBarSources* out) {
  *out = SStatusBarSources{};
  if (entity == nullptr) return;
  // Hostile neutrals always count as creeps, plain neutrals only while they can be damaged.
  out->creep = entity->Owner == kHostileNeutralPlayer ||
               (entity->Owner == kNeutralPlayer && !AOnDamage::IsInvulnerable(entity));
  if (g_pCAOnBuild != nullptr) out->built = g_pCAOnBuild->IsBuilt(entity);
  if (g_pCAGarrison != nullptr) out->insideHost = g_pCAGarrison->GetHost(entity) != nullptr;
  if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetPart(entity) != nullptr) {
    out->garrisonCapacity = g_pCAOnGarrison->GetCapacity(entity);
    // A negative count is reported as no occupants.
    out->occupants = std::max<LONG>(0, g_pCAOnGarrison->GetOccupantCount(entity));
  }
  const ProducePart* produce = g_pCAProduce != nullptr ? g_pCAProduce->GetProducePart(entity) : nullptr;
  if (produce == nullptr) return;
  out->productionCapacity = produce->GetRunningLimit();
  const int running = produce->GetRunningCount();
  for (int i = 0; i < running; ++i) {
    const ProduceItem* item = produce->GetRunningItem(i);
    const SEntityType* type = item != nullptr ? item->GetProductType() : nullptr;
    // A missing type or shell gives a total of 0, which the next line turns into progress 0
    // without dividing.
    const float total = type != nullptr && type->OnProduceShell ? type->OnProduceShell->fBuildTime : 0.0f;
    // Every running item adds an entry, even a null one, so positions match the queue. Progress 15
    // of 60 gives 0.25, and overruns stop at 1.
    out->progress.push_back(item != nullptr && total > 0.0f ? std::clamp(item->fProgress / total, 0.0f, 1.0f) : 0.0f);
  }
  // Waiting entries follow with no progress.
  out->progress.resize(out->progress.size() + static_cast<std::size_t>(std::max(0, produce->GetWaitingCount())), 0.0f);
}
