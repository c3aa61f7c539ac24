// The automatic behaviours of builders between orders: AutoBuild sends idle
// builders to unfinished sites of their owner nearby, AutoRepair sends idle
// repairers to damaged buildings. Each is a thinker control of the Build
// controller with one thinker per builder; they act only through
// game-server commands, so that a player's order always replaces them.
#pragma once

#include "core/ThinkerControl.h"

struct SEntity;

// Sleeps of the awake thinkers (frames) and the search radii (cells).
inline constexpr DWORD kAutoSleepFrames = 30;
inline constexpr int kAutoBuildRadius = 5;
inline constexpr int kAutoRepairRadius = 10;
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
