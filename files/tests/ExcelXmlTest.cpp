/*
 * Tests the reader and writer of spreadsheets kept as XML, the XML document's saving and the UTF-8
 * decoder. Workbook wraps a table fragment in a small complete document, and Rows reads it back as
 * one string per row, so that most reader tests compare short texts. A reader is opened once, then
 * NextRow moves to a row and NextCell through its cells until each answers false. Bad input is
 * reported by a thrown code, which the tests catch with ThrownCode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ExcelXml.h"
#include "files/XmlDocument.h"
#include "files/tests/FilesTestSupport.h"

namespace {

// Both arguments go in as raw markup without escaping, so a caller has to pass well-formed
// elements.
std::string Workbook(const std::string& table, const std::string& styles = "") {
  return "<?xml version=\"1.0\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
         "<Styles>" + styles + "</Styles><Worksheet ss:Name=\"Sheet1\"><Table>" + table +
         "</Table></Worksheet></Workbook>";
}

// Each row as its cells' data joined by '|'.
std::vector<std::string> Rows(const std::string& xml) {
  CExcelXmlReader reader;
  reader.Open(xml.data(), static_cast<int>(xml.size()));
  std::vector<std::string> rows;
  while (reader.NextRow()) {
    std::string row;
    bool first = true;
    while (reader.NextCell()) {
      // The flag decides on the separator, not whether the row is still empty: after an empty
      // first cell the row is empty too, and its bar would be lost. Two empty cells before "c"
      // have to give "||c".
      if (!first) row += "|";
      row += reader.GetCell().data.GetText();
      first = false;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(ExcelXmlReader, RowIndexLeavesEmptyRowsBeforeIt) {
  auto rows = Rows(Workbook("<Row><Cell><Data>a</Data></Cell></Row>"
                            "<Row ss:Index=\"5\"><Cell><Data>e</Data></Cell></Row>"
                            "<Row><Cell><Data>f</Data></Cell></Row>"));
  // The index counts from 1: row 5 after row 1 leaves rows 2 to 4 empty, and the row without an
  // index carries on at 6.
  EXPECT_EQ(rows, (std::vector<std::string>{"a", "", "", "", "e", "f"}));
}

TEST(ExcelXmlReader, FirstRowWithIndexIsPrecededByEmptyRows) {
  auto rows = Rows(Workbook("<Row ss:Index=\"3\"><Cell><Data>c</Data></Cell></Row>"));
  EXPECT_EQ(rows, (std::vector<std::string>{"", "", "c"}));
}

TEST(ExcelXmlReader, CellIndexLeavesEmptyCells) {
  auto rows = Rows(Workbook("<Row><Cell ss:Index=\"3\"><Data>c</Data></Cell><Cell><Data>d</Data></Cell>"
                            "<Cell ss:Index=\"6\"><Data>f</Data></Cell></Row>"));
  // c stands in cell 3 and d follows in 4; index 6 then leaves cell 5 empty, hence the two bars
  // before f.
  EXPECT_EQ(rows, (std::vector<std::string>{"||c|d||f"}));
}

TEST(ExcelXmlReader, IndexAtOrBeforeCurrentPositionSkipsNothing) {
  auto rows = Rows(Workbook("<Row><Cell><Data>a</Data></Cell><Cell ss:Index=\"1\"><Data>b</Data></Cell></Row>"
                            "<Row ss:Index=\"1\"><Cell><Data>c</Data></Cell></Row>"));
  // Index 1 has already been passed in both places, so the cell and the row are taken as the next
  // in order and nothing is overwritten.
  EXPECT_EQ(rows, (std::vector<std::string>{"a|b", "c"}));
}

TEST(ExcelXmlReader, IndexBeyondTheWorksheetIsAFormatError) {
  std::string rows = Workbook("<Row><Cell/></Row><Row ss:Index=\"99999999\"/>");
  // The whole walk runs inside the lambda, since the index may be met only when the rows are read.
  // Filling the gap would otherwise yield millions of empty rows.
  EXPECT_EQ(ThrownCode([&] { Rows(rows); }), XXX_E_BADFORMAT);
  std::string cells = Workbook("<Row><Cell ss:Index=\"2147483647\"/></Row>");
  EXPECT_EQ(ThrownCode([&] { Rows(cells); }), XXX_E_BADFORMAT);
}

TEST(ExcelXmlReader, CellWithoutDataIsEmptyAndCommentComesFromCommentData) {
  std::string xml = Workbook(
      "<Row><Cell ss:StyleID=\"s3\"/><Cell><Data>own</Data><Comment ss:Author=\"x\"><Data>note</Data></Comment>"
      "</Cell></Row>",
      "<Style ss:ID=\"s3\"><Font ss:Color=\"#0000FF\"/></Style><Style ss:ID=\"s4\"/><Style/>");
  CExcelXmlReader reader;
  reader.Open(xml.data(), static_cast<int>(xml.size()));
  // Three styles are written, but the one without an ID is left out. The one without a font stays,
  // with an empty colour.
  ASSERT_EQ(reader.GetStyles().size(), 2u);
  EXPECT_STREQ(reader.GetStyles()[0].color, "#0000FF");
  EXPECT_STREQ(reader.GetStyles()[1].color, "");
  ASSERT_TRUE(reader.NextRow());
  ASSERT_TRUE(reader.NextCell());
  EXPECT_STREQ(reader.GetCell().data, "");
  EXPECT_STREQ(reader.GetCell().styleId, "s3");
  ASSERT_TRUE(reader.NextCell());
  EXPECT_STREQ(reader.GetCell().data, "own");
  // The cell and its comment each hold a Data element. The nested one goes to the comment and must
  // not replace the cell's own text.
  EXPECT_STREQ(reader.GetCell().comment, "note");
  EXPECT_FALSE(reader.NextCell());
  EXPECT_FALSE(reader.NextRow());
}

TEST(ExcelXmlReader, ElementsAreFoundWhateverTheirPrefix) {
  // Every element written with the "ss" prefix, as some spreadsheet
  // programs export it.
  std::string xml =
      "<?xml version=\"1.0\"?><ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
      "<ss:Styles><ss:Style ss:ID=\"ce1\"><ss:Font ss:Color=\"#ffff00\"/></ss:Style></ss:Styles>"
      "<ss:Worksheet ss:Name=\"Sheet1\"><ss:Table><ss:Row><ss:Cell ss:StyleID=\"ce1\"><ss:Data ss:Type=\"String\">"
      "x</ss:Data></ss:Cell><ss:Cell ss:Index=\"3\"><ss:Data>z</ss:Data></ss:Cell></ss:Row></ss:Table>"
      "</ss:Worksheet></ss:Workbook>";
  // The index is honoured under this prefix as well: cell 2 is missing and comes out empty.
  EXPECT_EQ(Rows(xml), (std::vector<std::string>{"x||z"}));
  CExcelXmlReader reader;
  reader.Open(xml.data(), static_cast<int>(xml.size()));
  ASSERT_EQ(reader.GetStyles().size(), 1u);
  EXPECT_STREQ(reader.GetStyles()[0].id, "ce1");
  EXPECT_STREQ(reader.GetStyles()[0].color, "#ffff00");
}

TEST(ExcelXmlReader, BadDocumentsFailWithTheirCodes) {
  CExcelXmlReader reader;
  // A null buffer and a length of zero are refused with the same code, before any question of
  // format.
  EXPECT_EQ(ThrownCode([&] { reader.Open(nullptr, 10); }), XXX_E_BADROOTKEY);
  EXPECT_EQ(ThrownCode([&] { reader.Open("<a>", 0); }), XXX_E_BADROOTKEY);
  std::string broken = "<Workbook><Worksheet><Table><Row></Table>";
  EXPECT_EQ(ThrownCode([&] { reader.Open(broken.data(), static_cast<int>(broken.size())); }), XXX_E_BADFORMAT);
  // Well-formed XML without a table gets the same code as the broken document above.
  std::string noTable = "<Workbook><Worksheet/></Workbook>";
  EXPECT_EQ(ThrownCode([&] { reader.Open(noTable.data(), static_cast<int>(noTable.size())); }), XXX_E_BADFORMAT);
  // After a failed Open there are no rows to walk, and asking for one is allowed.
  EXPECT_FALSE(reader.NextRow());
}

TEST(ExcelXmlWriter, WritesStylesRowsAndCellsThatReadBack) {
  CExcelXmlWriter writer;
  writer.Begin();
  writer.AddColumns(350, nullptr, 2);
  // Each style is filled in before the next AddStyle, so no reference is used after the writer's
  // list may have grown.
  SExcelStyle& yellow = writer.AddStyle();
  yellow.fontColor = "#FFFF00";
  SExcelStyle& framed = writer.AddStyle();
  framed.bold = true;
  framed.interiorColor = "#C0C0C0";
  writer.AddRow("s3");
  writer.AddCell("a < b & c", "s2", "a note");
  writer.AddCell("", nullptr, nullptr);
  std::vector<char> bytes;
  writer.SaveToMemory(bytes);
  std::string xml(bytes.begin(), bytes.end());
  EXPECT_NE(xml.find("<Style ss:ID=\"s2\">"), std::string::npos);
  EXPECT_NE(xml.find("<Font ss:Color=\"#FFFF00\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<Font ss:Bold=\"1\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<Interior ss:Color=\"#C0C0C0\" ss:Pattern=\"Solid\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<Column ss:Width=\"350\"/>"), std::string::npos);
  EXPECT_NE(xml.find("ss:Author=\"Duskmere\""), std::string::npos);
  EXPECT_NE(xml.find("\n  <Styles>"), std::string::npos) << "indented output";

  CExcelXmlReader reader;
  reader.Open(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_TRUE(reader.NextRow());
  ASSERT_TRUE(reader.NextCell());
  // The markup characters come back unchanged, which needs escaping on writing and decoding on
  // reading.
  EXPECT_STREQ(reader.GetCell().data, "a < b & c");
  EXPECT_STREQ(reader.GetCell().styleId, "s2");
  EXPECT_STREQ(reader.GetCell().comment, "a note");
}

TEST(XmlDocument, SaveFileIndentsAndDeclaresUtf8) {
  ScratchFolder folder;
  CXmlDocument document;
  document.Create("root");
  CXmlDocument::AddTextChild(document.GetRoot(), "child", "\xC3\xA4");
  document.SaveFile((folder / "a.xml").c_str());
  auto bytes = ReadBytes(folder / "a.xml");
  std::string text(bytes.begin(), bytes.end());
  // The two bytes of the character are written as they are, not as a character reference, which
  // fits the declared encoding.
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <child>\xC3\xA4</child>\n</root>\n");
  // Saving does not create a missing folder; it throws.
  EXPECT_EQ(ThrownCode([&] { document.SaveFile((folder / "missing/a.xml").c_str()); }), 0x8004880Du);
}

// A length of 0 marks a rejected sequence. C3 A4 decodes as 3 * 64 + 0x24 = 0xE4. Five- and
// six-byte forms are accepted, while a lone continuation byte, the lead byte FE and a missing
// continuation byte are not.
TEST(Utf8, DecodesAndRejectsAsTheFormatSays) {
  struct Case {
    const char* bytes;
    DWORD codePoint;
    int length;
  } cases[] = {
      {"A", 0x41, 1},
      {"\xC0\x80", 0, 2},  // overlong zero is accepted
      {"\xC3\xA4", 0xE4, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF8\x88\x80\x80\x80", 0x200000, 5},
      {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
      {"\xFE", 0, 0},
      {"\x80", 0, 0},
      {"\xE2\x82", 0, 0},  // cut short by the terminator
      {"\xE2\x41\xAC", 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a decoder that leaves it unset fails.
    int length = -1;
    DWORD codePoint = DecodeUtf8(c.bytes, &length);
    EXPECT_EQ(length, c.length) << c.bytes;
    // For a rejected sequence the table's code point is only a filler and is not compared.
    if (c.length > 0) {
      EXPECT_EQ(codePoint, c.codePoint) << c.bytes;
    }
  }
  EXPECT_TRUE(IsValidUtf8("plain \xC3\xA4\xE2\x82\xAC"));
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_FALSE(IsValidUtf8("ab\xFF"));
  // The text ends right after a lead byte, so the terminator stands where the continuation byte is
  // needed.
  EXPECT_FALSE(IsValidUtf8("ab\xC3"));
}
