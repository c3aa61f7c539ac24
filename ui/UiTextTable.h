// The in-game interface's own texts by number: 274 numbered texts (number
// 96 unused), each with a dotted key and an English default, overlaid with
// the selected language's workbook from "Localization\GameUi\" and with
// seven texts of other sources (an error message, two GUI translations and
// four system texts). The keys and defaults are registered under the
// category "UI Text" of a text table, which is what translators export.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "files/TextTable.h"
#include "platform/win32/Win32Types.h"

inline constexpr int UI_TEXT_COUNT = 274;
inline constexpr char UI_TEXT_CATEGORY[] = "UI Text";
// Below the game data's resource root.
inline constexpr char UI_TEXT_FOLDER[] = "Localization\\GameUi\\";
// Number 250 shows the message of this code.
inline constexpr DWORD UI_TEXT_SAVED_GAME_NOT_FOUND = 0x8004A803u;

// One registration: number, key and English default.
struct SUiTextDefault {
  int number;
  const char* key;
  const char* text;
};
// The 273 registrations in ascending order of number.
const std::vector<SUiTextDefault>& UiTextDefaults();

class CUiTextTable {
 public:
  CUiTextTable() = default;
  CUiTextTable(const CUiTextTable&) = delete;
  CUiTextTable& operator=(const CUiTextTable&) = delete;

  // The text of a number (a shared reference to the table's text); the
  // empty text for an unused number or one at or beyond 274. The first
  // call builds the table.
  static void Get(CXxxString& out, int number);
  // The table, null until the first Get.
  static CUiTextTable* GetInstance();
  // Releases and deletes the table (the program's shutdown); the next Get
  // builds it again.
  static void Shutdown();
  // Where the language comes from instead of the game data's folder and
  // language (tests; null source: the game data's again).
  static void SetLanguageSource(CTextResourceSource* source, LANGID langId);

  // Both arrays 274 empty texts, the translation table without a name.
  void Init();
  // Ignored for a number at or beyond the count.
  void Register(int number, const char* key, const char* text);
  // The registrations, then LoadLanguage, then ApplyOtherTexts.
  void RegisterDefaults();
  // Overlays the selected language; a missing or unreadable workbook
  // leaves the texts as they are (logged).
  void LoadLanguage();
  void LoadLanguageFrom(CTextResourceSource& source, LANGID langId);
  void ApplyOtherTexts();
  void Release();

  const CXxxString& GetText(int number) const;
  const CXxxString& GetKey(int number) const;
  const CTextTable& GetTranslationTable() const { return m_Translation; }

 private:
  std::vector<CXxxString> m_Texts;
  std::vector<CXxxString> m_Keys;
  CTextTable m_Translation;
};

// The workbook of the keys and English defaults (category "UI Text") that
// translators start from, as the data build writes it.
void UiTextWriteEnglishWorkbook(std::vector<char>& out);
