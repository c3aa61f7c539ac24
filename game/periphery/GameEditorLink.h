// The link to the outside editor tool: while the sound editor is open, every
// changed sound record goes to the running "Game Editor" tool so that it can
// keep its copy in step. The game only sends.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr const char* kGameEditorWindowClass = "GameEditorWindowClass";
inline constexpr DWORD kGameEditorSoundRecordTag = 12332;
inline constexpr DWORD kGameEditorSoundRecordSize = 100;

// Sends the bytes with the tag to the tool and returns its answer; without
// a running tool, an error box ("Start Game Editor!", caption "Game Editor is
// not running") and its answer. Nothing is queued or sent again.
LRESULT SendToGameEditor(DWORD tag, DWORD count, const void* data);
// One 100-byte sound record with the tag 12332.
LRESULT SendSoundRecordToGameEditor(const void* data);
