// The passes that adjust the loaded entity types to the game being
// started. They walk the global type table from index 1 to the type count
// and change the types in place, once per game start.
#pragma once

// By the server rule switches (g_ServerRules): no weapon conditions clears
// bit 0x10 of every weapon shell's flag word; no build conditions destroys
// the OnBuildShell's condition chain; no build costs zeroes its costs; no
// production conditions sets the OnProduceShell's build time to 1.0 and
// destroys its condition chain; no production costs zeroes its costs.
void ApplyServerRulesToEntityTypes();
