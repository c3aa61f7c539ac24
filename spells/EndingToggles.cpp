/*
 * Decides, run by run, whether a carried item has to go. SwitchOn takes a snapshot of the
 * carrier's type, the server frame and the game time; a later Apply compares the carrier with it
 * and raises kActionResultEndItem in the context when the item should end. The snapshot is saved
 * with the toggle, so a loaded toggle goes on from its old start. Action 10327 builds the toggle
 * with its condition bits.
 */
#include "spells/EndingToggles.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/worldgrid/OnWorld.h"

namespace {

const CVirtualClassCreator s_RemoveItemOnCreator("CToggleSpellAction_RemoveItemOn",
                                                 &CToggleSpellAction_RemoveItemOn::Create);

// The players a detection test asks, and the relation of an enemy.
constexpr int kDetectingPlayers = 16;
constexpr BYTE kRelationEnemy = 2;

DWORD EndingServerFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0; }
DWORD EndingGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

bool DetectedByEnemy(SEntity* carrier) {
  // The relation is tested first, so detection is looked up just for players who count the
  // carrier's owner as an enemy.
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
    // Without an integer parameter the bits are 0, and the toggle then ends on a change of type
    // alone.
    toggle->m_dwConditions =
        params.GetCount() > 0 && params[0].cKind == kActionParamInteger ? static_cast<DWORD>(params[0].iValue) : 0;
    chain->AddElement(toggle);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

_VirtualStruct* CToggleSpellAction_RemoveItemOn::Create(CXxxMemStream& stream) {
  // The length is checked before the allocation, so a failure here leaves no toggle to free.
  stream.EnsureReadable(kToggleBaseBytes + kFieldBytes);
  stream.Skip(kToggleBaseBytes);
  auto* toggle = XxxNewStruct<CToggleSpellAction_RemoveItemOn>(0);
  toggle->LoadFields(stream);
  return toggle;
}

void CToggleSpellAction_RemoveItemOn::SwitchOn(SEntity* pEntity) {
  // While triggers move to a morphed entity the old snapshot must stay: noting the new type here
  // would hide the change that Apply looks for.
  if (pEntity == nullptr || (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_bMorphing != 0)) return;
  m_dwStartFrame = EndingServerFrame();
  m_dwStartTime = EndingGameTime();
  m_dwTypeIndex = pEntity->pType != nullptr ? static_cast<DWORD>(pEntity->pType->etiIndex.index) : 0;
  m_dwTypeUid = pEntity->pType != nullptr ? pEntity->pType->etiIndex.dwUniqueId : 0;
}

void CToggleSpellAction_RemoveItemOn::Apply(SActionContext* pContext) {
  SEntity* carrier = GetContextCaster(pContext);
  if (carrier == nullptr) return;
  // A change of type ends the item whatever the bits say, and a carrier without a type counts as
  // changed.
  bool ends = carrier->pType == nullptr || carrier->pType->etiIndex.dwUniqueId != m_dwTypeUid;
  if (!ends && (m_dwConditions & kRemoveOnAttack) != 0) {
    const CAttackPart* part = CAAttack::GetAttackPart(carrier);
    // Strictly later: with a start frame of 500, a shot in frame 500 does not count and one in 501
    // does.
    ends = part != nullptr && part->m_dwLastShootingFrame > m_dwStartFrame;
  }
  if (!ends && (m_dwConditions & kRemoveOnHit) != 0) {
    const COnWorldAttribute* world = GetOnWorld(carrier);
    ends = world != nullptr && world->m_dwLastHitTime > m_dwStartTime;
  }
  if (!ends && (m_dwConditions & kRemoveOnDetection) != 0) ends = DetectedByEnemy(carrier);
  if (ends) pContext->dwResultFlags |= kActionResultEndItem;
}

void CToggleSpellAction_RemoveItemOn::SaveFields(CXxxMemStream& stream) const {
  // LoadFields reads these five words in the same order; they make up kFieldBytes, 5 * 4 = 20.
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

void XxxRegisterEndingToggleBuilders() { SetActionElementCreator(10327, &BuildRemoveItemOn); }
