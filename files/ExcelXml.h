// The spreadsheet-XML (2003) workbook: a writer that builds one worksheet of
// rows and cells with a few styles, and a reader that walks rows and cells,
// reporting the rows and cells that an "ss:Index" skips as empty ones.
// Elements and attributes are matched by local name, whatever prefix the
// spreadsheet program wrote. Also the UTF-8 decoder and validity test.
#pragma once

#include <libxml/tree.h>

#include <vector>

#include "core/containers/XxxString.h"
#include "files/XmlDocument.h"

struct SExcelStyle {
  CXxxString id;
  bool bold = false;
  CXxxString fontColor;
  CXxxString interiorColor;
};

class CExcelXmlWriter {
 public:
  // A new workbook: root "Workbook" with its namespaces, "Styles", and the
  // worksheet "Sheet1" with its "Table".
  void Begin();
  void AddColumns(int iWidth, const char* pszStyleId, int iCount);
  // A style with the next id ("s2", "s3", ...); the caller sets its fields.
  // The reference stays valid until the next AddStyle.
  SExcelStyle& AddStyle();
  void AddRow(const char* pszStyleId);
  void AddCell(const char* pszText, const char* pszStyleId, const char* pszComment);
  void Save(const char* pszPath);
  void SaveToMemory(std::vector<char>& buffer);

  CXmlDocument& GetDocument() { return m_Document; }

 private:
  void WriteStyles();

  CXmlDocument m_Document;
  xmlNodePtr m_pStyles = nullptr;
  xmlNodePtr m_pTable = nullptr;
  xmlNodePtr m_pRow = nullptr;
  std::vector<SExcelStyle> m_styles;
  bool m_bStylesWritten = false;
};

struct SExcelCell {
  CXxxString data;
  CXxxString styleId;
  CXxxString comment;
};

struct SExcelStyleColor {
  CXxxString id;
  CXxxString color;
};

class CExcelXmlReader {
 public:
  // Parses the workbook (CXmlDocument::ParseMemory failures), reads its
  // styles and places the reader before row 1. A workbook without a
  // "Worksheet" or "Table" throws 0x80048811.
  void Open(const void* pData, int iSize);
  // The next row (row 1 on the first call); false after the last row.
  bool NextRow();
  // The next cell of the current row; false after its last cell.
  bool NextCell();

  const SExcelCell& GetCell() const { return m_cell; }
  int GetRowNumber() const { return m_iRowNumber; }
  int GetColumnNumber() const { return m_iColumnNumber; }
  const std::vector<SExcelStyleColor>& GetStyles() const { return m_styles; }

 private:
  CXmlDocument m_Document;
  xmlNodePtr m_pTable = nullptr;
  xmlNodePtr m_pRow = nullptr;
  xmlNodePtr m_pNextRow = nullptr;
  xmlNodePtr m_pCell = nullptr;
  xmlNodePtr m_pNextCell = nullptr;
  int m_iRowNumber = 0;
  int m_iPendingRows = 0;
  int m_iColumnNumber = 0;
  int m_iPendingCells = 0;
  SExcelCell m_cell;
  std::vector<SExcelStyleColor> m_styles;
};

// The code point at bytes and its length in bytes (1 to 6), or length 0 for
// an invalid sequence. Overlong forms are accepted. Reads no further than a
// byte that ends the sequence early (a zero byte is never a following byte).
DWORD DecodeUtf8(const char* pBytes, int* piLength);
// Decodes up to the terminating zero; false at the first invalid sequence.
bool IsValidUtf8(const char* pszText);
