// The sound's side of the sound hub g_SoundMessageControl (core): while a
// game's sound runs, the hub listens to the game server's entity events and
// to the network's pause and resume, and these hand them to
// g_SoundEventHandler. The class holds no state of its own.
#pragma once

#include "platform/win32/Win32Types.h"

class CWeapon;
struct SEntity;

// The game server's kinds the sound listens to.
inline constexpr BYTE kSoundMsgCreated = 0;
inline constexpr BYTE kSoundMsgDied = 1;
inline constexpr BYTE kSoundMsgSelfDestruct = 10;
inline constexpr BYTE kSoundMsgGarrison = 11;
inline constexpr BYTE kSoundMsgUngarrison = 12;
inline constexpr BYTE kSoundMsgWeaponShot = 16;
inline constexpr BYTE kSoundMsgWeaponHit = 17;

class SoundMessageControl {
 public:
  // Listens to the game server's kinds (when a server exists) and to the
  // network status hub's pause and resume (when it exists).
  static void Subscribe();
  static void Unsubscribe();
  // Once per server frame: every queued server message. A message whose
  // first entity is gone from the table is dropped; the second counts only
  // while it is there.
  static void ProcessServerMessages();
  // Every pass of the game's frame loop: the network's pause and resume.
  static void ProccessNetMessages();

  // The weapon an entity is firing: the one its attack is using, else its
  // first weapon; null without an attack.
  static CWeapon* GetActiveWeapon(const SEntity* entity);
};
