// The localized texts of core code: the files layer reads the table and
// hands the core its look-up (g_pfnXxxLocalizedTextLookup), through which
// XxxGetLocalizedText finds a key; the core itself reads no table.
#pragma once

#include "platform/win32/Win32Types.h"

class CTextResourceSource;

// Replaces the system's localized texts with those of a language (English
// filling what it lacks). False, with no table left, when the load fails.
bool XxxLoadLocalizedText(CTextResourceSource& source, LANGID langId);
