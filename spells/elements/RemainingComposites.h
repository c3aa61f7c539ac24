// The composite rows that complete the table: the rows that build nothing
// or an empty chain, the weapon switches, the two-ring area damage, the
// settled item of the target, the extended settle of 10116, the armour and
// impression research of 20017, the entity-type elements, the strike-back
// toggle and the cooperative spell.
#pragma once

void XxxRegisterRemainingCompositeBuilders();
