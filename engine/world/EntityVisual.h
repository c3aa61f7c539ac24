// What the entity passes read of one visual entity, gathered once per
// entity and pass from the visual entity, its selected view and its server
// entity.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CW3Entity;
class CW3Object;
struct SEntity;

struct SEntityVisual {
  CW3Entity* entity = nullptr;
  // The live server entity (null for remembered, dead or temporary ones).
  SEntity* server = nullptr;
  WORD drawFlags = 0;
  BYTE kind = 0;
  bool visible = false;
  bool dying = false;
  // Bit 0 selected by the local player, bit 1 hidden from the viewer (the
  // view's invisibility), bit 2 pass parity (the view's bit 2), bit 3 own
  // light colour factors (a pulse colour is shown).
  BYTE visualFlags = 0;
  BYTE flying = 0;
  // Status bars and rank icons: a live unit or building.
  BYTE overlay = 0;
  bool premarked = false;
  CW3Object* object = nullptr;
  LONG animation = 0;
  float animPos = 0.0f;
  float lightFactor = 1.0f;
  float opacity = 1.0f;
  BYTE lightMode = 0;
  float lightFactors[3] = {1.0f, 1.0f, 1.0f};
  float outline = 0.0f;
  BYTE stencil = 1;
  BYTE owner = 0;
  DWORD tint = 0;
  float flash = 0.0f;
  DWORD deathTime = 0;
  float windWeight = 1.0f;
  // The rank level of the live entity's attack part (0 without one).
  LONG rank = 0;
  // The model the remains fade with after death (none until the entity
  // types carry one).
  CW3Object* dieFade = nullptr;
  // The animation blended from (none when blendObject is null).
  CW3Object* blendObject = nullptr;
  LONG blendAnimation = 0;
  float blendPos = 0.0f;
  float blendWeight = 0.0f;
};

// What the status bars read of a live entity's parts: built (no build part
// or complete), inside a garrison host, the garrison capacity and
// occupants, the production capacity (the parallel production limit), and
// the queue's entries in order, each with its progress (work done over the
// product's build time, 0 to 1; 0 for waiting entries). A creep is owned
// by the hostile neutral player 13, or by the neutral player 12 and open
// to damage.
struct SStatusBarSources {
  bool built = true;
  bool creep = false;
  bool insideHost = false;
  LONG garrisonCapacity = 0;
  LONG occupants = 0;
  LONG productionCapacity = 0;
  std::vector<float> progress;
};
void ReadStatusBarSources(const SEntity* entity, SStatusBarSources* out);
// The premarked bit of the entity's flags word.
inline constexpr DWORD kEntityFlagPremarked = 0x800;
inline constexpr BYTE kNeutralPlayer = 12;
inline constexpr BYTE kHostileNeutralPlayer = 13;

// Reads the visual entity for the local player; false without a selected
// view.
bool ReadEntityVisual(CW3Entity& entity, BYTE localPlayer, SEntityVisual* out);
