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
// The guards: the live units the player knows (their records have a unit
// element) within 8.0 of the base's building (its main building, else its
// first member), each added to the record with weight 1.0.
void AICountGuards(const CAIP_BasePNeutral& base, CAIMilitaryPower& power);
// The first such unit, in entity slot order, within 10.0; none.
SAIEntity* AIFirstGuard(const CAIP_BasePNeutral& base);
