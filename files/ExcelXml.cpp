/*
 * Writes and reads spreadsheet XML on top of a libxml2 document. The writer appends nodes as calls
 * arrive, except for styles, which it collects and turns into nodes at the first save. The reader
 * looks one row and one cell ahead, because the gap announced by the next node's index must be
 * delivered as empty entries before that node itself. Open must come before NextRow, and NextRow
 * before NextCell. The UTF-8 functions at the end work on plain bytes and share no state with the
 * workbook classes.
 */
#include "files/ExcelXml.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The largest row and column positions a worksheet can have; an "ss:Index"
// beyond them is a damaged workbook, not a request for a million empty rows.
constexpr long kMaxRowIndex = 1048576;
constexpr long kMaxColumnIndex = 16384;

// The positions an "ss:Index" of node skips from position current on, or 0
// when it has none (or one at or before current). Throws 0x80048811 for a
// position beyond the worksheet's limit.
int SkippedBefore(xmlNodePtr node, int current, long limit) {
  if (node == nullptr || !CXmlDocument::HasProp(node, "Index")) return 0;
  CXxxString text = CXmlDocument::GetProp(node, "Index");
  // strtol sets errno on overflow but never clears it, so a stale value would make a good index
  // look bad.
  errno = 0;
  char* end = nullptr;
  long index = std::strtol(text.GetText(), &end, 10);
  if (end == text.GetText() || errno != 0) return 0;
  if (index > limit) throw lxmlw::CException(XXX_E_BADFORMAT);
  return index > current ? static_cast<int>(index - current) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

void CExcelXmlWriter::Begin() {
  m_styles.clear();
  m_bStylesWritten = false;
  // With no current row, the first AddCell starts a new one instead of using a node of the
  // previous workbook.
  m_pRow = nullptr;
  m_Document.Create("Workbook");
  xmlNodePtr root = m_Document.GetRoot();
  CXmlDocument::SetProp(root, "xmlns", "urn:schemas-microsoft-com:office:spreadsheet");
  CXmlDocument::SetProp(root, "xmlns:o", "urn:schemas-microsoft-com:office:office");
  CXmlDocument::SetProp(root, "xmlns:x", "urn:schemas-microsoft-com:office:excel");
  CXmlDocument::SetProp(root, "xmlns:ss", "urn:schemas-microsoft-com:office:spreadsheet");
  CXmlDocument::SetProp(root, "xmlns:html", "http://www.w3.org/TR/REC-html40");
  // Created before the worksheet so that the styles stand ahead of it in the file, although they
  // are filled in later.
  m_pStyles = CXmlDocument::AddChild(root, "Styles");
  xmlNodePtr sheet = CXmlDocument::AddChild(root, "Worksheet");
  CXmlDocument::SetProp(sheet, "ss:Name", "Sheet1");
  m_pTable = CXmlDocument::AddChild(sheet, "Table");
}

void CExcelXmlWriter::AddColumns(int iWidth, const char* pszStyleId, int iCount) {
  CXxxString width;
  width.Format("%d", iWidth);
  for (int i = 0; i < iCount; ++i) {
    xmlNodePtr column = CXmlDocument::AddChild(m_pTable, "Column");
    CXmlDocument::SetProp(column, "ss:Width", width);
    if (pszStyleId != nullptr && *pszStyleId != '\0') CXmlDocument::SetProp(column, "ss:StyleID", pszStyleId);
  }
}

SExcelStyle& CExcelXmlWriter::AddStyle() {
  SExcelStyle style;
  // The number is the count of styles so far plus 2, so the first style, added to an empty list,
  // gets "s2".
  style.id.Format("s%d", static_cast<int>(m_styles.size()) + 2);
  m_styles.push_back(style);
  return m_styles.back();
}

void CExcelXmlWriter::AddRow(const char* pszStyleId) {
  m_pRow = CXmlDocument::AddChild(m_pTable, "Row");
  if (pszStyleId != nullptr && *pszStyleId != '\0') CXmlDocument::SetProp(m_pRow, "ss:StyleID", pszStyleId);
}

void CExcelXmlWriter::AddCell(const char* pszText, const char* pszStyleId, const char* pszComment) {
  if (m_pRow == nullptr) AddRow(nullptr);
  xmlNodePtr cell = CXmlDocument::AddChild(m_pRow, "Cell");
  if (pszStyleId != nullptr && *pszStyleId != '\0') CXmlDocument::SetProp(cell, "ss:StyleID", pszStyleId);
  xmlNodePtr data = CXmlDocument::AddTextChild(cell, "Data", pszText);
  // Every cell is typed as a string, so digits are stored as text too.
  CXmlDocument::SetProp(data, "ss:Type", "String");
  if (pszComment != nullptr && *pszComment != '\0') {
    xmlNodePtr comment = CXmlDocument::AddChild(cell, "Comment");
    CXmlDocument::SetProp(comment, "ss:Author", "Duskmere");
    CXmlDocument::AddTextChild(comment, "Data", pszComment);
  }
}

// Runs at save time because callers set a style's fields after AddStyle has returned. The flag
// keeps a second save from writing the styles twice; it also means that styles added or changed
// after the first save are not written until Begin starts a new workbook.
void CExcelXmlWriter::WriteStyles() {
  if (m_bStylesWritten) return;
  for (const SExcelStyle& style : m_styles) {
    xmlNodePtr node = CXmlDocument::AddChild(m_pStyles, "Style");
    CXmlDocument::SetProp(node, "ss:ID", style.id);
    xmlNodePtr alignment = CXmlDocument::AddChild(node, "Alignment");
    CXmlDocument::SetProp(alignment, "ss:Horizontal", "Justify");
    CXmlDocument::SetProp(alignment, "ss:Vertical", "Top");
    CXmlDocument::SetProp(alignment, "ss:WrapText", "1");
    if (!style.fontColor.IsEmpty() || style.bold) {
      xmlNodePtr font = CXmlDocument::AddChild(node, "Font");
      if (!style.fontColor.IsEmpty()) CXmlDocument::SetProp(font, "ss:Color", style.fontColor);
      if (style.bold) CXmlDocument::SetProp(font, "ss:Bold", "1");
    }
    // Borders come with a fill colour; a style without one gets neither.
    if (!style.interiorColor.IsEmpty()) {
      xmlNodePtr borders = CXmlDocument::AddChild(node, "Borders");
      for (const char* position : {"Bottom", "Left", "Right", "Top"}) {
        xmlNodePtr border = CXmlDocument::AddChild(borders, "Border");
        CXmlDocument::SetProp(border, "ss:Position", position);
        CXmlDocument::SetProp(border, "ss:LineStyle", "Continuous");
      }
      xmlNodePtr interior = CXmlDocument::AddChild(node, "Interior");
      CXmlDocument::SetProp(interior, "ss:Color", style.interiorColor);
      CXmlDocument::SetProp(interior, "ss:Pattern", "Solid");
    }
  }
  m_bStylesWritten = true;
}

void CExcelXmlWriter::Save(const char* pszPath) {
  WriteStyles();
  m_Document.SaveFile(pszPath);
}

void CExcelXmlWriter::SaveToMemory(std::vector<char>& buffer) {
  WriteStyles();
  m_Document.SaveToMemory(buffer);
}

// ---------------------------------------------------------------------------
// Reader

void CExcelXmlReader::Open(const void* pData, int iSize) {
  m_styles.clear();
  // These point into the document about to be replaced, so they are cleared before parsing, which
  // may throw.
  m_pTable = m_pRow = m_pNextRow = m_pCell = m_pNextCell = nullptr;
  m_cell = SExcelCell();
  m_Document.ParseMemory(pData, iSize);
  xmlNodePtr root = m_Document.GetRoot();

  xmlNodePtr styles = CXmlDocument::FindChild(root, "Styles");
  for (xmlNodePtr style = CXmlDocument::FindChild(styles, "Style"); style != nullptr;
       style = CXmlDocument::FindNextSibling(style->next, "Style")) {
    if (!CXmlDocument::HasProp(style, "ID")) continue;
    SExcelStyleColor entry;
    entry.id = CXmlDocument::GetProp(style, "ID");
    xmlNodePtr font = CXmlDocument::FindChild(style, "Font");
    // A style without a font is still listed, with an empty colour.
    if (font != nullptr) entry.color = CXmlDocument::GetProp(font, "Color");
    m_styles.push_back(entry);
  }

  xmlNodePtr sheet = CXmlDocument::FindChild(root, "Worksheet");
  m_pTable = CXmlDocument::FindChild(sheet, "Table");
  if (m_pTable == nullptr) {
    // m_pTable is null here, so if the caller catches the exception, NextRow just returns false.
    m_Document.Free();
    throw lxmlw::CException(XXX_E_BADFORMAT);
  }
  // The counters hold the position the next row or cell would take without an index. After the
  // first NextRow the row number is therefore 2, the value against which the following row's index
  // is measured.
  m_iRowNumber = 1;
  m_iColumnNumber = 1;
  m_iPendingCells = 0;
  m_pNextRow = CXmlDocument::FindChild(m_pTable, "Row");
  m_iPendingRows = SkippedBefore(m_pNextRow, 1, kMaxRowIndex);
}

bool CExcelXmlReader::NextRow() {
  if (m_pTable == nullptr) return false;
  ++m_iRowNumber;
  m_iColumnNumber = 1;
  m_pCell = m_pNextCell = nullptr;
  m_iPendingCells = 0;
  m_cell = SExcelCell();
  // Rows at positions 1 and 4 give one real row, two empty ones, then the second real row. In an
  // empty row no cell is pending or next, so NextCell returns false at once.
  if (m_iPendingRows > 0) {
    --m_iPendingRows;
    m_pRow = nullptr;
    return true;
  }
  if (m_pNextRow == nullptr) return false;
  m_pRow = m_pNextRow;
  m_pNextRow = CXmlDocument::FindNextSibling(m_pRow->next, "Row");
  // The counter was already advanced above, so it is the position right after this row, where a
  // gap would begin.
  m_iPendingRows = SkippedBefore(m_pNextRow, m_iRowNumber, kMaxRowIndex);
  m_pNextCell = CXmlDocument::FindChild(m_pRow, "Cell");
  m_iPendingCells = SkippedBefore(m_pNextCell, m_iColumnNumber, kMaxColumnIndex);
  return true;
}

bool CExcelXmlReader::NextCell() {
  ++m_iColumnNumber;
  m_cell = SExcelCell();
  // A skipped cell is reported with the blank m_cell set above, so nothing of the previous cell
  // shows through.
  if (m_iPendingCells > 0) {
    --m_iPendingCells;
    return true;
  }
  if (m_pNextCell == nullptr) return false;
  m_pCell = m_pNextCell;
  m_pNextCell = CXmlDocument::FindNextSibling(m_pCell->next, "Cell");
  m_iPendingCells = SkippedBefore(m_pNextCell, m_iColumnNumber, kMaxColumnIndex);
  xmlNodePtr comment = CXmlDocument::FindChild(m_pCell, "Comment");
  // The text sits in a "Data" element inside the comment, separate from the cell's own "Data"
  // child read below.
  if (comment != nullptr) m_cell.comment = CXmlDocument::GetContent(CXmlDocument::FindChild(comment, "Data"));
  m_cell.styleId = CXmlDocument::GetProp(m_pCell, "StyleID");
  m_cell.data = CXmlDocument::GetContent(CXmlDocument::FindChild(m_pCell, "Data"));
  return true;
}

// ---------------------------------------------------------------------------
// UTF-8

DWORD DecodeUtf8(const char* pBytes, int* piLength) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pBytes);
  const unsigned char first = bytes[0];
  int length;
  DWORD value;
  // The leading one bits of the first byte give the length, and the mask keeps its payload bits. A
  // stray following byte (0x80 to 0xBF), 0xFE and 0xFF match no case and are refused.
  if (first < 0x80) {
    length = 1;
    value = first;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2;
    value = first & 0x1Fu;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    value = first & 0x0Fu;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    value = first & 0x07u;
  } else if ((first & 0xFC) == 0xF8) {
    length = 5;
    value = first & 0x03u;
  } else if ((first & 0xFE) == 0xFC) {
    length = 6;
    value = first & 0x01u;
  } else {
    *piLength = 0;
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) {
      *piLength = 0;
      return 0;
    }
    // Each following byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC,
    // with length 3.
    value = (value << 6) | (bytes[i] & 0x3Fu);
  }
  *piLength = length;
  return value;
}

bool IsValidUtf8(const char* pszText) {
  if (pszText == nullptr) return true;
  for (;;) {
    int length = 0;
    DWORD codePoint = DecodeUtf8(pszText, &length);
    // Length is tested first, because an invalid sequence also returns code point 0 and would
    // otherwise pass for the end of the text.
    if (length == 0) return false;
    if (codePoint == 0) return true;
    pszText += length;
  }
}
