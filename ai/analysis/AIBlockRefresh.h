// The periodic refresh of the military part's two block lists: every block
// is updated and cleaned up, and every unit the part knows that is in no
// block yet joins the nearest block of its kind in the list of its owner's
// relation (allied or enemy), or a new one.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIE_Mover;
class CAILinkChain;
class CAIP_Military;
class CAIP_MilitaryEB;
class CAITimer;

// The list counters the new blocks are named with ("%dTh MEB"): index 0
// for the allied list, 2 for the enemy list.
struct SAIBlockCounters {
  DWORD adwCount[3] = {};
};
inline constexpr int kAIAlliedBlockCounter = 0;
inline constexpr int kAIEnemyBlockCounter = 2;
// A unit joins a block whose first member is at most this far away.
inline constexpr float kAIBlockJoinDistance = 6.0f;
// The entity kind that never joins a block.
inline constexpr BYTE kAINoBlockKind = 13;

// Nothing unless the player is inside its think and the timer is due (it
// then restarts): every block of both lists is updated, then cleaned up
// (reached through the handles taken before the step, so that a block
// emptied and deleted on the way does not disturb the walk), the units in
// no block are assigned, and the enemy blocks' strength records are built
// afresh.
void RefreshBlocks(CAIP_Military& military, CAITimer& timer, SAIBlockCounters& counters);
// The unit joins the nearest block of the list that takes it (its first
// member at most 6 away; on equal distance the later block), or a new block
// named with the next count of counter index, appended to the list. The
// block it joined.
CAIP_MilitaryEB* AssignToBlock(CAIP_Military& military, CAIE_Mover* unit, CAILinkChain& list, int index,
                               SAIBlockCounters& counters);
