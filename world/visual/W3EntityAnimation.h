// The animation a visual entity shows: which animation of which 3D object
// and how far into it, chosen from the state of the server entity and its
// controllers; and the timing helpers of animations.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Entity;
struct CW3ObjectInstance;
struct SEntity;
struct SVisualItem;
struct SVisualSet;

// Action states the choice keeps in the OnWorld bookkeeping.
inline constexpr BYTE kW3ActIdle = 1;
inline constexpr BYTE kW3ActSpawn = 2;
inline constexpr BYTE kW3ActMove = 3;
inline constexpr BYTE kW3ActAttack = 4;
inline constexpr BYTE kW3ActBuild = 5;
inline constexpr BYTE kW3ActHarvest = 6;
inline constexpr BYTE kW3ActSpecial = 7;
inline constexpr BYTE kW3ActDeath = 8;
inline constexpr BYTE kW3ActConstruction = 9;
inline constexpr BYTE kW3ActGathered = 10;
inline constexpr BYTE kW3ActGarrisoned = 11;
inline constexpr BYTE kW3ActRising = 12;
inline constexpr BYTE kW3ActPhysics = 14;

// Positions of the bookkeeping bytes in the OnWorld data.
inline constexpr int kW3AnimByteState = 0;
inline constexpr int kW3AnimByteIdle = 1;
inline constexpr int kW3AnimByteMove = 2;
inline constexpr int kW3AnimByteAttack = 3;
inline constexpr int kW3AnimByteBuild = 4;
inline constexpr int kW3AnimByteDeath = 5;

// The six bookkeeping bytes of the entity: its OnWorld data's, or the
// visual entity's own for an entity without OnWorld data.
BYTE* W3AnimBytes(CW3Entity* visual, SEntity* entity);

// Animation modes of AnimPosition (5 and above count as a loop).
inline constexpr int kW3AnimLoop = 0;
inline constexpr int kW3AnimOnce = 1;
inline constexpr int kW3AnimReverseLoop = 2;
inline constexpr int kW3AnimReverseOnce = 3;
inline constexpr int kW3AnimPingPong = 4;

struct SW3AnimPosition {
  float fPos = 0.0f;
  bool bFinished = false;
};

// The frame count of an animation (its object's count; 1 for an object that
// cannot be loaded); -1 for none.
LONG W3AnimFrameCount(const CW3ObjectInstance* anim);
// (frame count + 1) x 33 ms; 0 for none.
DWORD GetAnimLengthMs(const CW3ObjectInstance* anim);
// The position after n frames in the mode, clamped to 0..1; finished once
// more than one whole run has passed.
SW3AnimPosition AnimPosition(const CW3ObjectInstance* anim, DWORD frames, int mode);
// The index of the item's object's animation of that name (case-sensitive),
// else -1.
LONG FindAnimByName(const SVisualItem& item, const char* name);

// What the choice yields.
struct SW3AnimChoice {
  CW3ObjectInstance* pAnim = nullptr;
  float fPos = 0.0f;
  // The set the animation came from and the item's row (effects bound to
  // the animation); null when none.
  const SVisualSet* pEffectSet = nullptr;
  LONG iEffectRow = -1;
  bool bKeep = false;
  DWORD Age = 0;
  // The action state changed during the choice.
  bool bStateChanged = false;
};

// Chooses the animation of the visual entity of a live server entity and
// keeps the entity's animation bookkeeping. False when no animation came
// out (the caller then falls back to the default set's first item). An
// exception dumps the entity to the log and is passed on.
bool ChooseAnimation(CW3Entity* visual, SEntity* entity, SW3AnimChoice* out);
