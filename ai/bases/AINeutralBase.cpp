#include "ai/bases/AINeutralBase.h"

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/bases/AIBase.h"

bool AIIsTakeableNeutralBase(const CAIP_BasePNeutral& base) {
  (void)base;
  return false;
}

void AICountGuards(const CAIP_BasePNeutral& base, CAIMilitaryPower& power) {
  (void)base;
  (void)power;
}

SAIEntity* AIFirstGuard(const CAIP_BasePNeutral& base) {
  (void)base;
  return nullptr;
}
