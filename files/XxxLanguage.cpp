/*
 * Keeps a constant table of languages and finds entries in it by id, by the id inside a file name,
 * or by a locale text. The default languages come from environment variables, whose text goes
 * through XxxLangIdOfLocale and falls back to US English. XxxChooseLanguage works on a list given
 * by the caller instead of the table, and uses those defaults when the wanted language is not
 * offered. Nothing is cached, so each call for a default reads the environment again.
 */
#include "files/XxxLanguage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The order of the rows is part of the behaviour. The first row is the fallback of XxxFindLanguage
// and XxxFindLanguageOfFile, and the first row of a language answers for a locale whose country is
// missing or unknown: "de" gives 0x0C07, because Austria stands before Germany. Pointers to rows
// stay valid for the whole run, so callers may keep them and must not free them.
constexpr SXxxLanguage kLanguages[] = {
    {0x0436, "af-ZA", "Afrikaans"},
    {0x041C, "sq-AL", "Albanian"},
    {0x0484, "gsw-FR", "Alsatian"},
    {0x045E, "am-ET", "Amharic"},
    {0x1401, "ar-DZ", "Arabic (Algeria)"},
    {0x0C01, "ar-EG", "Arabic (Egypt)"},
    {0x0801, "ar-IQ", "Arabic (Iraq)"},
    {0x1801, "ar-MA", "Arabic (Morocco)"},
    {0x0401, "ar-SA", "Arabic (Saudi Arabia)"},
    {0x1C01, "ar-TN", "Arabic (Tunisia)"},
    {0x3801, "ar-AE", "Arabic (U.A.E.)"},
    {0x042B, "hy-AM", "Armenian"},
    {0x044D, "as-IN", "Assamese"},
    {0x082C, "az-Cyrl-AZ", "Azeri (Cyrillic)"},
    {0x042C, "az-Latn-AZ", "Azeri (Latin)"},
    {0x046D, "ba-RU", "Bashkir"},
    {0x042D, "eu-ES", "Basque"},
    {0x0423, "be-BY", "Belarusian"},
    {0x0845, "bn-BD", "Bengali (Bangladesh)"},
    {0x0445, "bn-IN", "Bengali (India)"},
    {0x141A, "bs-Latn-BA", "Bosnian (Latin)"},
    {0x047E, "br-FR", "Breton"},
    {0x0402, "bg-BG", "Bulgarian"},
    {0x0403, "ca-ES", "Catalan"},
    {0x0C04, "zh-HK", "Chinese (Hong Kong S.A.R.)"},
    {0x1404, "zh-MO", "Chinese (Macao S.A.R.)"},
    {0x0804, "zh-CN", "Chinese (Simplified)"},
    {0x1004, "zh-SG", "Chinese (Singapore)"},
    {0x0404, "zh-TW", "Chinese (Traditional)"},
    {0x0483, "co-FR", "Corsican"},
    {0x041A, "hr-HR", "Croatian"},
    {0x101A, "hr-BA", "Croatian (Bosnia and Herzegovina)"},
    {0x0405, "cs-CZ", "Czech"},
    {0x0406, "da-DK", "Danish"},
    {0x048C, "prs-AF", "Dari"},
    {0x0465, "dv-MV", "Divehi"},
    {0x0813, "nl-BE", "Dutch (Belgium)"},
    {0x0413, "nl-NL", "Dutch (Netherlands)"},
    {0x0C09, "en-AU", "English (Australia)"},
    {0x1009, "en-CA", "English (Canada)"},
    {0x4009, "en-IN", "English (India)"},
    {0x1809, "en-IE", "English (Ireland)"},
    {0x1409, "en-NZ", "English (New Zealand)"},
    {0x4809, "en-SG", "English (Singapore)"},
    {0x1C09, "en-ZA", "English (South Africa)"},
    {0x0809, "en-GB", "English (United Kingdom)"},
    {0x0409, "en-US", "English (United States)"},
    {0x0425, "et-EE", "Estonian"},
    {0x0438, "fo-FO", "Faroese"},
    {0x0464, "fil-PH", "Filipino"},
    {0x040B, "fi-FI", "Finnish"},
    {0x080C, "fr-BE", "French (Belgium)"},
    {0x0C0C, "fr-CA", "French (Canada)"},
    {0x040C, "fr-FR", "French (France)"},
    {0x140C, "fr-LU", "French (Luxembourg)"},
    {0x180C, "fr-MC", "French (Monaco)"},
    {0x100C, "fr-CH", "French (Switzerland)"},
    {0x0462, "fy-NL", "Frisian"},
    {0x0456, "gl-ES", "Galician"},
    {0x0437, "ka-GE", "Georgian"},
    {0x0C07, "de-AT", "German (Austria)"},
    {0x0407, "de-DE", "German (Germany)"},
    {0x1407, "de-LI", "German (Liechtenstein)"},
    {0x1007, "de-LU", "German (Luxembourg)"},
    {0x0807, "de-CH", "German (Switzerland)"},
    {0x0408, "el-GR", "Greek"},
    {0x046F, "kl-GL", "Greenlandic"},
    {0x0447, "gu-IN", "Gujarati"},
    {0x0468, "ha-Latn-NG", "Hausa"},
    {0x040D, "he-IL", "Hebrew"},
    {0x0439, "hi-IN", "Hindi"},
    {0x040E, "hu-HU", "Hungarian"},
    {0x040F, "is-IS", "Icelandic"},
    {0x0470, "ig-NG", "Igbo"},
    {0x0421, "id-ID", "Indonesian"},
    {0x085D, "iu-Latn-CA", "Inuktitut (Latin)"},
    {0x083C, "ga-IE", "Irish"},
    {0x0410, "it-IT", "Italian (Italy)"},
    {0x0810, "it-CH", "Italian (Switzerland)"},
    {0x0411, "ja-JP", "Japanese"},
    {0x044B, "kn-IN", "Kannada"},
    {0x043F, "kk-KZ", "Kazakh"},
    {0x0453, "km-KH", "Khmer"},
    {0x0487, "rw-RW", "Kinyarwanda"},
    {0x0441, "sw-KE", "Kiswahili"},
    {0x0457, "kok-IN", "Konkani"},
    {0x0412, "ko-KR", "Korean"},
    {0x0440, "ky-KG", "Kyrgyz"},
    {0x0454, "lo-LA", "Lao"},
    {0x0426, "lv-LV", "Latvian"},
    {0x0427, "lt-LT", "Lithuanian"},
    {0x082E, "dsb-DE", "Lower Sorbian"},
    {0x046E, "lb-LU", "Luxembourgish"},
    {0x042F, "mk-MK", "Macedonian"},
    {0x083E, "ms-BN", "Malay (Brunei Darussalam)"},
    {0x043E, "ms-MY", "Malay (Malaysia)"},
    {0x044C, "ml-IN", "Malayalam"},
    {0x043A, "mt-MT", "Maltese"},
    {0x0481, "mi-NZ", "Maori"},
    {0x047A, "arn-CL", "Mapudungun"},
    {0x044E, "mr-IN", "Marathi"},
    {0x047C, "moh-CA", "Mohawk"},
    {0x0450, "mn-MN", "Mongolian (Cyrillic)"},
    {0x0461, "ne-NP", "Nepali"},
    {0x0414, "nb-NO", "Norwegian (Bokmal)"},
    {0x0814, "nn-NO", "Norwegian (Nynorsk)"},
    {0x0482, "oc-FR", "Occitan"},
    {0x0448, "or-IN", "Oriya"},
    {0x0463, "ps-AF", "Pashto"},
    {0x0429, "fa-IR", "Persian"},
    {0x0415, "pl-PL", "Polish"},
    {0x0416, "pt-BR", "Portuguese (Brazil)"},
    {0x0816, "pt-PT", "Portuguese (Portugal)"},
    {0x0446, "pa-IN", "Punjabi"},
    {0x046B, "quz-BO", "Quechua (Bolivia)"},
    {0x0418, "ro-RO", "Romanian"},
    {0x0417, "rm-CH", "Romansh"},
    {0x0419, "ru-RU", "Russian"},
    {0x044F, "sa-IN", "Sanskrit"},
    {0x0491, "gd-GB", "Scottish Gaelic"},
    {0x0C1A, "sr-Cyrl-CS", "Serbian (Cyrillic, Serbia)"},
    {0x181A, "sr-Latn-BA", "Serbian (Latin, Bosnia and Herzegovina)"},
    {0x081A, "sr-Latn-CS", "Serbian (Latin, Serbia)"},
    {0x046C, "nso-ZA", "Sesotho sa Leboa"},
    {0x0432, "tn-ZA", "Setswana"},
    {0x045B, "si-LK", "Sinhala"},
    {0x041B, "sk-SK", "Slovak"},
    {0x0424, "sl-SI", "Slovenian"},
    {0x2C0A, "es-AR", "Spanish (Argentina)"},
    {0x340A, "es-CL", "Spanish (Chile)"},
    {0x240A, "es-CO", "Spanish (Colombia)"},
    {0x080A, "es-MX", "Spanish (Mexico)"},
    {0x0C0A, "es-ES", "Spanish (Spain)"},
    {0x540A, "es-US", "Spanish (United States)"},
    {0x200A, "es-VE", "Spanish (Venezuela)"},
    {0x081D, "sv-FI", "Swedish (Finland)"},
    {0x041D, "sv-SE", "Swedish (Sweden)"},
    {0x045A, "syr-SY", "Syriac"},
    {0x0428, "tg-Cyrl-TJ", "Tajik"},
    {0x0449, "ta-IN", "Tamil"},
    {0x0444, "tt-RU", "Tatar"},
    {0x044A, "te-IN", "Telugu"},
    {0x041E, "th-TH", "Thai"},
    {0x0451, "bo-CN", "Tibetan"},
    {0x041F, "tr-TR", "Turkish"},
    {0x0442, "tk-TM", "Turkmen"},
    {0x0480, "ug-CN", "Uighur"},
    {0x0422, "uk-UA", "Ukrainian"},
    {0x042E, "hsb-DE", "Upper Sorbian"},
    {0x0420, "ur-PK", "Urdu"},
    {0x0843, "uz-Cyrl-UZ", "Uzbek (Cyrillic)"},
    {0x0443, "uz-Latn-UZ", "Uzbek (Latin)"},
    {0x042A, "vi-VN", "Vietnamese"},
    {0x0452, "cy-GB", "Welsh"},
    {0x0488, "wo-SN", "Wolof"},
    {0x0434, "xh-ZA", "Xhosa"},
    {0x0485, "sah-RU", "Yakut"},
    {0x0478, "ii-CN", "Yi"},
    {0x046A, "yo-NG", "Yoruba"},
    {0x0435, "Zulu", "Zulu"},
};

constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// Null is the only sign of a miss. No row has the id 0, so 0 can serve elsewhere as "no language".
const SXxxLanguage* FindById(LANGID langId) {
  for (const SXxxLanguage& language : kLanguages) {
    if (language.langId == langId) return &language;
  }
  return nullptr;
}

// Compares exactly n characters and does not look for the end of either text. A table text shorter
// than n is still not overrun, because the other side has n letters or digits there and the
// terminating zero differs from them.
bool SameText(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A variable set to an empty text counts as unset and the next name is tried. The result points
// into the environment, so it is for immediate use, not for keeping.
const char* FirstSetVariable(const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    const char* value = std::getenv(names[i]);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// The first variable that is set decides, even when its text names no language: with LC_ALL "C"
// and LANG "de_DE", the names of the user's default give 0x0409 and LANG is not consulted. With
// none set, null goes to XxxLangIdOfLocale, which answers 0. The result is therefore never 0.
LANGID LangIdOfVariables(const char* const* names, int count) {
  LANGID langId = XxxLangIdOfLocale(FirstSetVariable(names, count));
  return langId != 0 ? langId : XXX_LANG_ENGLISH_US;
}

}  // namespace

// Adding or removing a row stops the build until the count in the header is changed with it.
static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == XXX_LANGUAGE_COUNT);

// The id is written in lower-case hexadecimal, so 0x0C07 gives "German (Austria) {0c07}.xml".
// XxxFindLanguageOfFile can read the id back from the braces.
CXxxString SXxxLanguage::GetFileName() const {
  CXxxString name;
  name.Format("%s {%04x}.xml", englishName, static_cast<unsigned>(langId));
  return name;
}

CXxxString SXxxLanguage::GetDisplayName() const {
  CXxxString name;
  name.Format("%s {%04x}", englishName, static_cast<unsigned>(langId));
  return name;
}

const SXxxLanguage* XxxGetLanguages() { return kLanguages; }
int XxxGetLanguageCount() { return kLanguageCount; }

// Never null, but a miss looks the same as a real request for the first row; compare langId of the
// result where that matters.
const SXxxLanguage* XxxFindLanguage(LANGID langId) {
  const SXxxLanguage* language = FindById(langId);
  return language != nullptr ? language : &kLanguages[0];
}

const SXxxLanguage* XxxFindLanguageOfFileOrNull(const char* pszFileName) {
  if (pszFileName == nullptr) return nullptr;
  const char* brace = std::strrchr(pszFileName, '{');
  const char* p = brace != nullptr ? brace + 1 : pszFileName;
  unsigned value = 0;
  // Stops after four digits or at the first other character, which includes the end of the text.
  // For "{0409}" the value runs 0, 4, 64, 1033, which is 0x0409. With no digit at all it stays 0,
  // which finds no row.
  for (int i = 0; i < 4 && std::isxdigit(static_cast<unsigned char>(p[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return FindById(static_cast<LANGID>(value));
}

const SXxxLanguage* XxxFindLanguageOfFile(const char* pszFileName) {
  const SXxxLanguage* language = XxxFindLanguageOfFileOrNull(pszFileName);
  return language != nullptr ? language : &kLanguages[0];
}

LANGID XxxLangIdOfLocale(const char* pszLocale) {
  if (pszLocale == nullptr) return 0;
  // "ll_CC.codeset@modifier": the language and the country.
  size_t language = 0;
  while (std::isalpha(static_cast<unsigned char>(pszLocale[language]))) ++language;
  if (language < 2 || language > 3) return 0;  // "C", "POSIX" and the like
  size_t country = 0;
  const char* countryText = pszLocale + language + 1;
  // countryText is read only after a separator was seen; for a bare "de" it would point beyond the
  // terminating zero. The count stops at '.' or '@', so "de_DE.UTF-8" has a country of two
  // characters.
  if (pszLocale[language] == '_' || pszLocale[language] == '-') {
    while (std::isalnum(static_cast<unsigned char>(countryText[country]))) ++country;
  }
  const SXxxLanguage* sameLanguage = nullptr;
  for (const SXxxLanguage& entry : kLanguages) {
    const char* culture = entry.cultureName;
    // The '-' check makes sure the language part of the row ends here too, so that "fi" does not
    // match "fil-PH". It also guarantees that the strrchr below finds a '-'.
    if (!SameText(culture, pszLocale, language) || culture[language] != '-') continue;
    if (sameLanguage == nullptr) sameLanguage = &entry;
    // The country is the culture's last part ("sr-Latn-CS" is of "CS").
    const char* last = std::strrchr(culture, '-') + 1;
    // Both length and text must agree. Where two rows share language and country, the earlier
    // wins: "sr_CS" gives 0x0C1A, the Cyrillic row.
    if (country > 0 && std::strlen(last) == country && SameText(last, countryText, country)) return entry.langId;
  }
  return sameLanguage != nullptr ? sameLanguage->langId : 0;
}

LANGID XxxUserDefaultLangId() {
  static const char* const kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  return LangIdOfVariables(kNames, 3);
}

LANGID XxxSystemDefaultLangId() {
  static const char* const kNames[] = {"LANG"};
  return LangIdOfVariables(kNames, 1);
}

// The pointers in the list must not be null, as each is followed without a check. The result is
// one of those pointers, never a row the caller did not offer.
const SXxxLanguage* XxxChooseLanguage(const SXxxLanguage* const* languages, int count, LANGID langId) {
  if (languages == nullptr || count <= 0) return nullptr;
  if (langId == 0) langId = XxxUserDefaultLangId();
  auto find = [&](LANGID wanted) -> const SXxxLanguage* {
    for (int i = 0; i < count; ++i) {
      if (languages[i]->langId == wanted) return languages[i];
    }
    return nullptr;
  };
  if (const SXxxLanguage* exact = find(langId)) return exact;
  const SXxxLanguage* samePrimary = nullptr;
  for (int i = 0; i < count; ++i) {
    // The low 10 bits are the primary language and the bits above them the sublanguage. For 0x0807
    // with 0x0C07 and 0x0407 on offer, all share primary 7, and sublanguage 1 beats 3, so 0x0407
    // is chosen. On a tie the earlier entry stays.
    if ((languages[i]->langId & 0x3FF) != (langId & 0x3FF)) continue;
    if (samePrimary == nullptr || (languages[i]->langId >> 10) < (samePrimary->langId >> 10)) {
      samePrimary = languages[i];
    }
  }
  if (samePrimary != nullptr) return samePrimary;
  // Reached only when no offered entry shares the primary language. If langId came in as 0, it
  // already holds the user's default, so this search repeats the first one and finds nothing.
  if (const SXxxLanguage* user = find(XxxUserDefaultLangId())) return user;
  if (const SXxxLanguage* system = find(XxxSystemDefaultLangId())) return system;
  if (const SXxxLanguage* english = find(XXX_LANG_ENGLISH_US)) return english;
  return languages[count - 1];
}
