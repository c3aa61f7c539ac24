// The language table: every Windows language identifier (LANGID) with its
// culture name and English name, in alphabetical order of the English name,
// and the choice of a language among those a data source offers.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

inline constexpr LANGID XXX_LANG_ENGLISH_US = 0x0409;
inline constexpr int XXX_LANGUAGE_COUNT = 160;

struct SXxxLanguage {
  LANGID langId;
  const char* cultureName;
  const char* englishName;

  // "%s {%04x}.xml", for example "English (United States) {0409}.xml".
  CXxxString GetFileName() const;
  // "%s {%04x}".
  CXxxString GetDisplayName() const;
};
using CXxxLanguage = SXxxLanguage;

const SXxxLanguage* XxxGetLanguages();
int XxxGetLanguageCount();

// The entry of langId, or the first entry of the table when there is none.
const SXxxLanguage* XxxFindLanguage(LANGID langId);
// The entry named by the up to four hexadecimal digits after the last '{' of
// the file name (from the name's start when it has none); the first entry of
// the table when no entry has that identifier.
const SXxxLanguage* XxxFindLanguageOfFile(const char* pszFileName);
// The same, but null when no entry has that identifier.
const SXxxLanguage* XxxFindLanguageOfFileOrNull(const char* pszFileName);

// The user's language from the locale settings (LC_ALL, LC_MESSAGES, LANG,
// the first that is set and not empty): the entry of its culture ("de_DE" is
// "de-DE"), else the first entry of its language ("de"), else 0x0409.
LANGID XxxUserDefaultLangId();
// The same from LANG alone: the system's setting, which a user's own
// LC_ALL or LC_MESSAGES does not change.
LANGID XxxSystemDefaultLangId();
// The language of one locale text ("de_DE.UTF-8@euro"); 0 when it names
// none of the table.
LANGID XxxLangIdOfLocale(const char* pszLocale);

// Chooses among languages[0..count): the entry of langId (0: the user's
// default language); else among those of the same primary language (low 10
// bits) the one with the lowest sublanguage; else the user's default; else
// the system's default; else 0x0409; else the last entry. Null when count
// is 0.
const SXxxLanguage* XxxChooseLanguage(const SXxxLanguage* const* languages, int count, LANGID langId);
