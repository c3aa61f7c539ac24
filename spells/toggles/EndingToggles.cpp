/*
 * Drives two toggles that bring something to an end: one lowers its carrier step by step while it
 * dies, the other ends the item it belongs to once a condition is met. In both, SwitchOn records a
 * starting point and later Apply runs measure against it, so SwitchOn has to come first. That
 * state is saved and loaded field by field in one fixed order, so a loaded toggle carries on from
 * where it was. Clock values come from the game server and read 0 without one.
 */
#include "spells/toggles/EndingToggles.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/context/SpellContext.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/worldgrid/OnWorld.h"

namespace {

const CVirtualClassCreator s_TrapDoorDeathCreator("CToggleSpellAction_TrapDoorDeath",
                                                  &CToggleSpellAction_TrapDoorDeath::Create);
const CVirtualClassCreator s_RemoveItemOnCreator("CToggleSpellAction_RemoveItemOn",
                                                 &CToggleSpellAction_RemoveItemOn::Create);

// The players a detection test asks.
constexpr int kDetectingPlayers = 16;

DWORD EndingServerFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0; }
DWORD EndingGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// One enemy player who detects the carrier is enough, and the search stops there. Detection by
// players of another relation doesn't count.
bool DetectedByEnemy(SEntity* carrier) {
  for (int player = 0; player < kDetectingPlayers; ++player)
    if (GetPlayerRelation(player, carrier->Owner) == kRelationEnemy && IsEntityDetectedByPlayer(carrier, player))
      return true;
  return false;
}

// 10327: the condition bits.
_TgActionChain* BuildRemoveItemOn(const SActionElementInfo&, CActionParamList& params) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    auto* toggle = XxxNewStruct<CToggleSpellAction_RemoveItemOn>(0);
    // A missing or non-integer parameter gives 0: no condition bits, so a change of the carrier's
    // type is all that ends the item.
    toggle->m_dwConditions =
        params.GetCount() > 0 && params[0].cKind == kActionParamInteger ? static_cast<DWORD>(params[0].iValue) : 0;
    chain->AddElement(toggle);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

// Leaves an entity that is already dead or dying alone, so its death isn't started a second time.
void KillIfAlive(SEntity* entity) {
  if (entity != nullptr && g_pCADie != nullptr && !g_pCADie->IsDead(entity) && !g_pCADie->IsDying(entity))
    g_pCADie->Kill(entity, 0, 0, nullptr, kDieNoPlayer);
}

// 10329: speed, acceleration.
_TgActionChain* BuildTrapDoorDeath(const SActionElementInfo&, CActionParamList& params) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    auto* toggle = XxxNewStruct<CToggleSpellAction_TrapDoorDeath>(0);
    // A missing or wrongly typed parameter leaves the toggle's own default in place.
    if (params.GetCount() > 0 && params[0].cKind == kActionParamFloat) toggle->m_fSpeed = params[0].fValue;
    if (params.GetCount() > 1 && params[1].cKind == kActionParamFloat) toggle->m_fAcceleration = params[1].fValue;
    chain->AddElement(toggle);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

// ---- CToggleSpellAction_TrapDoorDeath

_VirtualStruct* CToggleSpellAction_TrapDoorDeath::Create(CXxxMemStream& stream) { return CreateToggle<CToggleSpellAction_TrapDoorDeath>(stream); }

void CToggleSpellAction_TrapDoorDeath::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  // The last time starts at now, so the first Apply measures its step from the switching on.
  // Measured from 0, the step would span the whole game time and drop the carrier far too deep at
  // once.
  m_dwStartTime = m_dwLastTime = EndingGameTime();
  // The trigger keeps running while its carrier dies.
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr)
    g_pCAOnTrigger->m_pCurrentTrigger->m_dwFlags |= kEntityTriggerWhileDying;
  // The carrier is stopped and its commands are locked before the kill; SwitchOff unlocks them
  // again.
  StopEntityActivities(pEntity);
  if (g_pACommand != nullptr) g_pACommand->LockCommands(pEntity);
  KillIfAlive(pEntity);
}

void CToggleSpellAction_TrapDoorDeath::SwitchOff(SEntity* pEntity) {
  if (pEntity != nullptr && g_pACommand != nullptr) g_pACommand->UnlockCommands(pEntity);
}

void CToggleSpellAction_TrapDoorDeath::Apply(SActionContext* pContext) {
  if (pContext == nullptr) return;
  // A run that isn't carried out is counted as an estimate and leaves depth, speed and position
  // alone.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return;
  if (m_fDepth > kFinalDepth) {
    // Dying isn't tested here, unlike in KillIfAlive, because the carrier is normally dying since
    // SwitchOn. Past the final depth it sinks no further.
    if (g_pCADie != nullptr && !g_pCADie->IsDead(target)) g_pCADie->Kill(target, 0, 0, nullptr, kDieNoPlayer);
    return;
  }
  const DWORD now = EndingGameTime();
  const float dt = static_cast<float>(now - m_dwLastTime) * 0.001f;
  m_dwLastTime = now;
  const float v = m_fSpeed;
  // The step uses the speed from before this update for both depth and position, so the two stay
  // in agreement. With speed 2, acceleration 4 and 500 ms, dt is 0.5: the carrier sinks by 1 and
  // the speed becomes 4.
  m_fSpeed = m_fSpeed + dt * m_fAcceleration;
  m_fDepth += dt * v;
  Vec3 position = target->fpPos;
  position.z -= dt * v;
  const COnWorldAttribute* world = GetOnWorld(target);
  CAOnWorld::PlaceEntity(target, position, false, world != nullptr ? world->m_pWorld : nullptr);
}

void CToggleSpellAction_TrapDoorDeath::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwStartTime);
  XxxWriteDword(stream, m_dwLastTime);
  XxxWriteFloat(stream, m_fDepth);
  XxxWriteFloat(stream, m_fSpeed);
  XxxWriteFloat(stream, m_fAcceleration);
}

// Must read in the order of SaveFields; the five fields have the same width, so a swap would raise
// no error and just give wrong values.
void CToggleSpellAction_TrapDoorDeath::LoadFields(CXxxMemStream& stream) {
  m_dwStartTime = XxxReadDword(stream);
  m_dwLastTime = XxxReadDword(stream);
  m_fDepth = XxxReadFloat(stream);
  m_fSpeed = XxxReadFloat(stream);
  m_fAcceleration = XxxReadFloat(stream);
}

// ---- CToggleSpellAction_RemoveItemOn

_VirtualStruct* CToggleSpellAction_RemoveItemOn::Create(CXxxMemStream& stream) { return CreateToggle<CToggleSpellAction_RemoveItemOn>(stream); }

void CToggleSpellAction_RemoveItemOn::SwitchOn(SEntity* pEntity) {
  // During a morph the values recorded earlier stay, so Apply still compares with the type
  // recorded then.
  if (pEntity == nullptr || (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_bMorphing != 0)) return;
  m_dwStartFrame = EndingServerFrame();
  m_dwStartTime = EndingGameTime();
  m_dwTypeIndex = pEntity->pType != nullptr ? static_cast<DWORD>(pEntity->pType->etiIndex.index) : 0;
  m_dwTypeUid = pEntity->pType != nullptr ? pEntity->pType->etiIndex.dwUniqueId : 0;
}

void CToggleSpellAction_RemoveItemOn::Apply(SActionContext* pContext) {
  SEntity* carrier = GetContextCaster(pContext);
  if (carrier == nullptr) return;
  bool ends = carrier->pType == nullptr || carrier->pType->etiIndex.dwUniqueId != m_dwTypeUid;
  if (!ends && (m_dwConditions & kRemoveOnAttack) != 0) {
    const CAttackPart* part = CAAttack::GetAttackPart(carrier);
    // Strictly later: a shot in the very frame of the switching on doesn't count. Started in frame
    // 100, a shot in frame 101 ends the item.
    ends = part != nullptr && part->m_dwLastShootingFrame > m_dwStartFrame;
  }
  if (!ends && (m_dwConditions & kRemoveOnHit) != 0) {
    const COnWorldAttribute* world = GetOnWorld(carrier);
    ends = world != nullptr && world->m_dwLastHitTime > m_dwStartTime;
  }
  if (!ends && (m_dwConditions & kRemoveOnDetection) != 0) ends = DetectedByEnemy(carrier);
  // The run raises the flag and removes nothing itself.
  if (ends) pContext->dwResultFlags |= kActionResultEndItem;
}

void CToggleSpellAction_RemoveItemOn::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwTypeIndex);
  XxxWriteDword(stream, m_dwTypeUid);
  XxxWriteDword(stream, m_dwStartFrame);
  XxxWriteDword(stream, m_dwStartTime);
  XxxWriteDword(stream, m_dwConditions);
}

void CToggleSpellAction_RemoveItemOn::LoadFields(CXxxMemStream& stream) {
  m_dwTypeIndex = XxxReadDword(stream);
  m_dwTypeUid = XxxReadDword(stream);
  m_dwStartFrame = XxxReadDword(stream);
  m_dwStartTime = XxxReadDword(stream);
  m_dwConditions = XxxReadDword(stream);
}

void XxxRegisterEndingToggleBuilders() {
  SetActionElementCreator(10327, &BuildRemoveItemOn);
  SetActionElementCreator(10329, &BuildTrapDoorDeath);
}
