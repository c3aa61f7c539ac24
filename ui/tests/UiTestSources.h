// Workbooks in memory for the interface's text tests: a text source of
// named files, and workbooks written by the text table's own exporter.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/FileMemory.h"
#include "files/TextTable.h"
#include "files/XxxLanguage.h"

namespace ui_test {

class CMemoryTextSource : public CTextResourceSource {
 public:
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  void* Open(const char* name, DWORD* size) override {
    ++m_nOpens;
    *size = 0;
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    void* block = XxxFileAlloc(it->second.size() + 1, "ui test");
    std::memcpy(block, it->second.data(), it->second.size());
    *size = static_cast<DWORD>(it->second.size());
    return block;
  }

  void Put(LANGID langId, std::string bytes) {
    m_Files[XxxFindLanguage(langId)->GetFileName().GetText()] = std::move(bytes);
  }
  int GetOpens() const { return m_nOpens; }

 private:
  std::map<std::string, std::string> m_Files;
  int m_nOpens = 0;
};

// A translated workbook: (key, English text, translation) rows.
struct STranslatedRow {
  const char* key;
  const char* text;
  const char* translation;
};
inline std::string TranslatedWorkbook(const std::vector<STranslatedRow>& rows) {
  CTextTable table;
  for (const STranslatedRow& row : rows) {
    STextEntry entry;
    entry.text = row.text;
    entry.translation = row.translation;
    entry.category = "UI Text";
    entry.state = TEXT_STATE_TRANSLATED;
    table.SetEntry(row.key, entry);
  }
  std::vector<char> bytes;
  table.ExportExcelXmlToMemory(bytes, false);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace ui_test
