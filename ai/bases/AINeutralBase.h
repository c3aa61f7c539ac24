// The questions about a neutral base that the field army and the neutral
// taker ask: whether it can be taken, its guards' power and its first
// guard. One function each serves every caller.
#pragma once

struct CAIMilitaryPower;
class CAIP_BasePNeutral;
struct SAIEntity;

// Whether a unit garrisoned into the base's first building takes it over.
// The taking of neutral buildings is not part of this program yet: no base
// can be taken.
bool AIIsTakeableNeutralBase(const CAIP_BasePNeutral& base);
// The guards near the base's building added to the record (none yet).
void AICountGuards(const CAIP_BasePNeutral& base, CAIMilitaryPower& power);
// The first guard near the base's building; none.
SAIEntity* AIFirstGuard(const CAIP_BasePNeutral& base);
