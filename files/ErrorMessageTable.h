// The "ErrorMessages" table: a packed archive of translation workbooks in the
// program's RCDATA resource 130. Loading it installs its look-up as the
// core's g_pfnXxxErrorTableLookup, through which XxxGetErrorText finds the
// text of a program code; the core itself reads no table.
#pragma once

#include "files/ScrambleStream.h"
#include "files/XxxLanguage.h"
#include "platform/win32/Win32Types.h"

class CTextTable;

inline constexpr WORD XXX_ERROR_MESSAGES_RESOURCE = 130;
inline constexpr const char* XXX_ERROR_MESSAGES_NAME = "ErrorMessages";

// The two identifiers that key the scrambling of the table's archive.
extern const SArchiveKey g_XxxErrorMessagesFirstKey;
extern const SArchiveKey g_XxxErrorMessagesSecondKey;

// Releases a loaded table and loads the table from the program's resource
// (module null) for the language (0: the user's), English filling the texts
// a language lacks. False, with no table kept, when loading fails.
bool XxxLoadErrorMessages(WORD wResourceId, LANGID langId, HMODULE module = nullptr);
// The same from the bytes of a packed archive in memory.
bool XxxLoadErrorMessagesFromMemory(const void* pData, DWORD dwSize, LANGID langId);
void XxxReleaseErrorMessages();
// The loaded table, or null.
CTextTable* XxxGetErrorMessageTable();
