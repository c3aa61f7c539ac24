// The automatic behaviours of entities between orders: AutoBuild sends idle
// builders to unfinished sites of their owner nearby, AutoRepair sends idle
// repairers to damaged buildings (both controls of the Build controller),
// AutoPickUp drives a transport to the entities walking towards it (the
// OnGarrison controller's control of the hosts' waiting thinkers), and
// FollowControl keeps a follower close to the entity it follows (the Move
// controller's control of the Follow thinkers). Each control has one
// thinker per entity; they act only through game-server commands or moves,
// so that a player's order always replaces them.
#pragma once

#include "core/thinkers/ThinkerControl.h"

struct SEntity;

// A thinker of an automatic control that holds its entity.
class CEntityThinker : public CThinker {
 public:
  CEntityThinker(ThinkerControl* control, SEntity* entity) : CThinker(control), m_pEntity(entity) {}
  SEntity* m_pEntity;
};

// Sleeps of the awake thinkers (frames) and the search radii (cells).
inline constexpr DWORD kAutoSleepFrames = 30;
inline constexpr int kAutoBuildRadius = 5;
inline constexpr int kAutoRepairRadius = 10;
inline constexpr DWORD kAutoFollowSleepFrames = 10;
// A follower closer than this (outline distance) is left alone; one farther
// walks to within the second.
inline constexpr float kAutoFollowDistance = 6.0f;
inline constexpr float kAutoFollowMaxRange = 4.0f;
// dwFlags2 bit 15: the entity moves under an order.
inline constexpr DWORD kAutoMovingUnderOrder = 1u << 15;

// The site within the radius around the builder that it should help on:
// one without builders at once, else the one with the fewest (a later site
// replaces the best only with two builders fewer); null for none.
SEntity* FindBuildSite(SEntity* builder, int radius);

class AutoBuild : public ThinkerControl {
 public:
  AutoBuild() : ThinkerControl("AutoBuild", nullptr, nullptr) {}
  void Think() override;
};

class AutoRepair : public ThinkerControl {
 public:
  AutoRepair() : ThinkerControl("AutoRepair", nullptr, nullptr) {}
  void Think() override;
};

// Move flag of a pick-up: the move stops when its target is lost.
inline constexpr DWORD kAutoPickUpMoveFlags = 0x20;

class AutoPickUp : public ThinkerControl {
 public:
  AutoPickUp() : ThinkerControl("AutoPickUp", nullptr, nullptr) {}
  // Each awake host without orders that stands still drives to the nearest
  // entity coming to it while it has room; a host with nobody coming or no
  // room goes idle and ends the pass for this frame.
  void Think() override;
};

class FollowControl : public ThinkerControl {
 public:
  FollowControl() : ThinkerControl("FollowControl", nullptr, nullptr) {}
  void Think() override;
};
