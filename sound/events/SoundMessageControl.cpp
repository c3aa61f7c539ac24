/*
 * Carries queued messages from two hubs, the game server's and the network status one, to
 * g_SoundEventHandler. Subscribe registers the kinds with whichever hub exists and installs
 * ProcessServerMessages in the engine's hook. From then on the two drain functions pull from their
 * own hub until its queue is empty, and Unsubscribe walks the same two kind tables.
 */
#include "sound/events/SoundMessageControl.h"

#include "core/thinkers/StaticInit.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "net/NetStatusMessages.h"
#include "sound/engine/SoundHooks.h"
#include "sound/events/SoundEventHandler.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"

namespace {

// In the order they are subscribed.
constexpr BYTE kSoundServerKinds[] = {kSoundMsgCreated,    kSoundMsgDied,       kSoundMsgSelfDestruct, kSoundMsgWeaponShot,
                                 kSoundMsgWeaponHit,  kSoundMsgGarrison,   kSoundMsgUngarrison};
constexpr BYTE kSoundNetKinds[] = {kNetStatusPause, kNetStatusResume};

// Looked up anew by each caller, so a server that has come or gone since the last call is noticed;
// null means there is nothing to listen to.
CMessageControl* ServerHub() { return g_pGameServer != nullptr ? g_pGameServer->m_pMessageControl : nullptr; }

}  // namespace

void SoundMessageControl::Subscribe() {
  if (CMessageControl* hub = ServerHub()) {
    for (BYTE kind : kSoundServerKinds) g_SoundMessageControl.Subscribe(hub, kind);
  }
  if (g_pNetStatusMessages != nullptr) {
    for (BYTE kind : kSoundNetKinds) g_SoundMessageControl.Subscribe(g_pNetStatusMessages, kind);
  }
  g_pfnSoundServerMessages = &SoundMessageControl::ProcessServerMessages;
}

void SoundMessageControl::Unsubscribe() {
  if (CMessageControl* hub = ServerHub()) {
    for (BYTE kind : kSoundServerKinds) g_SoundMessageControl.Unsubscribe(hub, kind);
  }
  if (g_pNetStatusMessages != nullptr) {
    for (BYTE kind : kSoundNetKinds) g_SoundMessageControl.Unsubscribe(g_pNetStatusMessages, kind);
  }
}

// The result is also null when the attack part has neither a current nor a primary weapon, so the
// handler's launch and hit methods must accept a null weapon.
CWeapon* SoundMessageControl::GetActiveWeapon(const SEntity* entity) {
  CAttackPart* part = entity != nullptr ? CAAttack::GetAttackPart(entity) : nullptr;
  if (part == nullptr) return nullptr;
  return part->m_pCurrentWeapon != nullptr ? part->m_pCurrentWeapon : part->m_pPrimaryWeapon;
}

void SoundMessageControl::ProcessServerMessages() {
  CMessageControl* hub = ServerHub();
  if (hub == nullptr) return;
  se::ISoundEntities* entities = se::GetSoundEntities();
  while (CMessage* message = g_SoundMessageControl.GetNextMessage(hub)) {
    // A message of another class is skipped, not taken as the end: the loop stops only when the
    // queue gives null.
    const CSvMsg* event = dynamic_cast<const CSvMsg*>(message);
    if (event == nullptr) continue;
    // An entity exists while its slot holds its unique number (a unit that
    // died this frame still does).
    SEntity* first = entities->GetRecord(event->m_eidFirst);
    if (first == nullptr) continue;
    // May be null and is passed on as it is; of the cases below, only the weapon hit uses it, as
    // its target.
    SEntity* second = entities->GetRecord(event->m_eidSecond);
    switch (event->type) {
      case kSoundMsgCreated: g_SoundEventHandler.OnEntityCreated(first); break;
      case kSoundMsgDied: g_SoundEventHandler.OnEntityDied(first); break;
      case kSoundMsgSelfDestruct: g_SoundEventHandler.OnSelfDestruct(first); break;
      case kSoundMsgGarrison: g_SoundEventHandler.OnGarrison(first); break;
      case kSoundMsgUngarrison: g_SoundEventHandler.OnUngarrison(first); break;
      case kSoundMsgWeaponShot: g_SoundEventHandler.OnWeaponLaunch(first, GetActiveWeapon(first)); break;
      case kSoundMsgWeaponHit: g_SoundEventHandler.OnHit(first, GetActiveWeapon(first), second); break;
      default: break;
    }
  }
}

void SoundMessageControl::ProccessNetMessages() {
  if (g_pNetStatusMessages == nullptr) return;
  while (CMessage* message = g_SoundMessageControl.GetNextMessage(g_pNetStatusMessages)) {
    // A message of a different kind is taken off the queue and has no effect.
    if (message->type == kNetStatusPause) {
      g_SoundEventHandler.PauseSounds();
    } else if (message->type == kNetStatusResume) {
      g_SoundEventHandler.ResumeSounds();
    }
  }
}
