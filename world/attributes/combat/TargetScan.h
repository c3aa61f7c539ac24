// Automatic targeting: the switches and words the targeting thinker's pass
// reads (the pass itself is CTargetingThinker, AttackPart.h).
#pragma once

#include "core/system/CycleTimer.h"
#include "platform/win32/Win32Types.h"

struct SEntity;
struct SEntityType;

// While false no weapon looks for a target of its own.
extern bool g_bAutoTargeting;
// The time spent walking the candidates of the scan (one call per walk) and
// in the walking search (one call per search).
extern CXxxCycleTimer g_TargetScanTimer;
extern CXxxCycleTimer g_TargetSearchTimer;
// The entity trigger that makes its entity take the first candidate of the
// merged friend and enemy lists.
inline constexpr DWORD kTargetScanTriggerType = 209210102;
// The targeting-kind word of entity types whose units scan friends and
// enemies together.
inline constexpr DWORD kTargetScanMergeKind = 70;

// The targeting-kind word of an entity type. The game data's types do not
// carry it yet: without a look-up every type answers 0.
using PFN_TargetingKindWord = DWORD (*)(const SEntityType* type);
extern PFN_TargetingKindWord g_pfnTargetingKindWord;
DWORD TargetingKindWord(const SEntity* entity);
