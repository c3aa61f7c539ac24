// The palette's own objects put into their rows of the tool registry.
#pragma once

// Called once before the palette binds its rows (and by tests that drive
// the real tools); a second call changes nothing.
void InstallEditorTools();
