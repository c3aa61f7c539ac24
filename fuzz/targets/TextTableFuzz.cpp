// Spreadsheet-XML workbooks: walked row by row and cell by cell, and loaded
// as a text table.
#include <vector>

#include "files/ExcelXml.h"
#include "files/TextTable.h"
#include "fuzz/FuzzSupport.h"

// Runs two separate attempts on the same bytes, a bare walk with the reader and a load into a
// table that is then exported. The input is noted as accepted only when both succeed, and a failed
// walk does not stop the load.
VORNA_FUZZ_TARGET(text_table) {
  const bool bWalked = FuzzTryRead([&] {
    CExcelXmlReader reader;
    reader.Open(data, static_cast<int>(size));
    while (reader.NextRow()) {
      while (reader.NextCell()) {
        (void)reader.GetCell().data.GetLength();
      }
    }
    // Reached even when there are no rows, so an empty workbook counts as walked.
    return true;
  });
  const bool bLoaded = FuzzTryRead([&] {
    CTextTable table("Fuzz");
    table.LoadExcelXml(data, static_cast<int>(size), true);
    std::vector<char> again;
    table.ExportExcelXmlToMemory(again, false);
    return true;
  });
  if (bWalked && bLoaded) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(text_table) {
  FuzzSeeds seeds;
  CTextTable table("Seed");
  table.AddText("Menu.Main.Start", "Start the game", "The first button", "Menus");
  // The ampersand and angle brackets must be escaped in XML, so this seed carries entities.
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
  return seeds;
}
