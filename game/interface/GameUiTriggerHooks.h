// What the running game's interface tells the trigger values that count
// selected and grouped units (triggers/TriggerCountValues.h): a player's
// selection as the game peer keeps it in step for every player (its
// selection, or while a super group leads, its active list), and the local
// player's control groups and super groups; the named animation a trigger
// makes a unit's visual play; and the triggers' freeze of the interface
// ("FREEZEGAME", GameUI::SetFrozen). The interface installs them while it
// exists.
#pragma once

// On: the hooks are the interface's; off: every hook is null again.
void InstallGameUiTriggerHooks(bool on);
