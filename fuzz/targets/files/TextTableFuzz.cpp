// Spreadsheet-XML workbooks: walked row by row and cell by cell, loaded as
// a text table, and laid over the interface's numbered texts as a
// translation.
#include <cstring>
#include <vector>

#include "files/ExcelXml.h"
#include "files/FileMemory.h"
#include "files/TextTable.h"
#include "files/XxxLanguage.h"
#include "fuzz/FuzzSupport.h"
#include "ui/UiTextTable.h"

namespace {

// The input as the German workbook of a language folder, over no English
// one.
class CFuzzWorkbookSource : public CTextResourceSource {
 public:
  CFuzzWorkbookSource(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
  bool Exists(const char* name) override { return m_Name == name; }
  void* Open(const char* name, DWORD* size) override {
    *size = 0;
    if (m_Name != name) return nullptr;
    void* block = XxxFileAlloc(m_nSize + 1, "fuzz workbook");
    if (m_nSize > 0) std::memcpy(block, m_pData, m_nSize);
    *size = static_cast<DWORD>(m_nSize);
    return block;
  }

 private:
  const uint8_t* m_pData;
  size_t m_nSize;
  CXxxString m_Name = XxxFindLanguage(0x0407)->GetFileName();
};

}  // namespace

VORNA_FUZZ_TARGET(text_table) {
  const bool bWalked = FuzzTryRead([&] {
    CExcelXmlReader reader;
    reader.Open(data, static_cast<int>(size));
    while (reader.NextRow()) {
      while (reader.NextCell()) {
        (void)reader.GetCell().data.GetLength();
      }
    }
    return true;
  });
  const bool bLoaded = FuzzTryRead([&] {
    CTextTable table("Fuzz");
    table.LoadExcelXml(data, static_cast<int>(size), true);
    std::vector<char> again;
    table.ExportExcelXmlToMemory(again, false);
    return true;
  });
  // Whatever the workbook holds, every number keeps a text: its
  // translation or its English default.
  CUiTextTable texts;
  texts.Init();
  for (const SUiTextDefault& entry : UiTextDefaults()) texts.Register(entry.number, entry.key, entry.text);
  CFuzzWorkbookSource source(data, size);
  texts.LoadLanguageFrom(source, 0x0407);
  for (const SUiTextDefault& entry : UiTextDefaults()) {
    if (texts.GetText(entry.number).IsEmpty()) __builtin_trap();
  }
  texts.Release();
  if (bWalked && bLoaded) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(text_table) {
  FuzzSeeds seeds;
  CTextTable table("Seed");
  table.AddText("Menu.Main.Start", "Start the game", "The first button", "Menus");
  table.AddText("Menu.Main.Quit", "Quit & leave <now>", "", "Menus");
  STextEntry entry;
  entry.text = "Translated text";
  entry.translation = "Texte traduit \xC3\xA9";
  entry.description = "A translated entry";
  entry.category = "Misc";
  entry.state = TEXT_STATE_TRANSLATED;
  table.SetEntry("Misc.Translated", entry);
  std::vector<char> workbook;
  table.ExportExcelXmlToMemory(workbook, true);
  seeds.emplace_back(workbook.begin(), workbook.end());
  // A German workbook of the interface's texts: some translated, one with
  // a line break and a placeholder, one left in English.
  CTextTable ui("");
  const struct {
    const char* key;
    const char* text;
    const char* translation;
  } rows[] = {
      {"Ui.Load.Loading", "Loading...", "Wird geladen..."},
      {"Ui.GameUi.GameUiConfirmRestart", "Are you sure you want\n   to restart scenario?",
       "Wirklich\n   neu starten?"},
      {"Ui.GameUi.wasvictorious", "{0} was victorious", "{0} hat gesiegt"},
      {"Ui.Trig.CTFTeam1", "Team 1", ""},
  };
  for (const auto& row : rows) {
    STextEntry uiEntry;
    uiEntry.text = row.text;
    uiEntry.translation = row.translation;
    uiEntry.category = "UI Text";
    uiEntry.state = row.translation[0] != '\0' ? TEXT_STATE_TRANSLATED : TEXT_STATE_UNTRANSLATED;
    ui.SetEntry(row.key, uiEntry);
  }
  workbook.clear();
  ui.ExportExcelXmlToMemory(workbook, true);
  seeds.emplace_back(workbook.begin(), workbook.end());
  return seeds;
}
