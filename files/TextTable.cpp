#include "files/TextTable.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "files/ExcelXml.h"
#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Resources.h"

namespace {

constexpr const char* kNotesText =
    "Notes:&&#10;~ Always set the text color of the current line to Black when it is translated or updated"
    "&&#10;~ Make sure that you move cells in a row together when sorting or filtering&&#10;&&#10;Color keys:"
    "&&#10;~ Blue: text has not been translated yet&&#10;~ Yellow: original text was changed; update needed"
    "&&#10;~ Black: translated text";
constexpr const char* kNotesComment = "You don't have to translate this.";
constexpr const char* kYellow = "#FFFF00";
constexpr const char* kBlue = "#0000FF";
constexpr int kColumnWidth = 350;

[[noreturn]] void ThrowFormat() { throw CVrnException(XXX_E_BADFORMAT); }

// Frees a buffer of XxxFileAlloc when it goes out of scope.
struct SOwnedBuffer {
  void* pData = nullptr;
  DWORD dwSize = 0;
  SOwnedBuffer() = default;
  SOwnedBuffer(const SOwnedBuffer&) = delete;
  SOwnedBuffer& operator=(const SOwnedBuffer&) = delete;
  ~SOwnedBuffer() { XxxFileFree(pData); }
};

// The cells of one row, up to the four the table uses, and how many the row has.
struct SRowCells {
  SExcelCell cells[4];
  int count = 0;
  bool hasText = false;
};

SRowCells ReadRow(CExcelXmlReader& reader) {
  SRowCells row;
  while (reader.NextCell()) {
    const SExcelCell& cell = reader.GetCell();
    if (!cell.data.IsEmpty() || !cell.comment.IsEmpty()) row.hasText = true;
    if (row.count < 4) row.cells[row.count] = cell;
    ++row.count;
  }
  return row;
}

}  // namespace

std::uint32_t CTextKeyTraits::Hash(const CXxxString& key) {
  std::uint32_t hash = 0;
  const char* text = key.GetText();
  for (int i = 0; i < key.GetLength(); ++i) {
    hash = hash * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
  }
  return hash;
}

bool CTextKeyTraits::Equal(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() &&
         std::memcmp(a.GetText(), b.GetText(), static_cast<std::size_t>(a.GetLength())) == 0;
}

// ---------------------------------------------------------------------------

CArchiveResourceSource::CArchiveResourceSource(CFileArchive* pArchive, const char* pszFolder)
    : m_pArchive(pArchive), m_strFolder(pszFolder != nullptr ? pszFolder : "") {}

CXxxString CArchiveResourceSource::Path(const char* pszName) const {
  CXxxString path(m_strFolder);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path.Append("\\", 1);
  path.Append(pszName, static_cast<int>(std::strlen(pszName)));
  return path;
}

bool CArchiveResourceSource::Exists(const char* pszName) {
  return m_pArchive != nullptr && m_pArchive->FileExists(Path(pszName));
}

void* CArchiveResourceSource::Open(const char* pszName, DWORD* pdwSize) {
  *pdwSize = 0;
  if (m_pArchive == nullptr) return nullptr;
  return m_pArchive->ReadFile(Path(pszName), pdwSize);
}

// ---------------------------------------------------------------------------

const STextEntry* CTextTable::Find(const char* pszIdentifier) const {
  if (pszIdentifier == nullptr) return nullptr;
  CXxxString key(pszIdentifier);
  CEntryMap::CIterator it = m_entries.Find(key);
  return it ? &it.Value() : nullptr;
}

void CTextTable::AddText(const char* pszIdentifier, const char* pszText, const char* pszDescription,
                         const char* pszCategory) {
  if (pszText == nullptr || *pszText == '\0') return;
  STextEntry entry;
  entry.text = pszText;
  entry.translation = pszText;
  entry.description = pszDescription != nullptr ? pszDescription : "";
  entry.category = pszCategory != nullptr ? pszCategory : "";
  entry.state = TEXT_STATE_UNTRANSLATED;
  SetEntry(pszIdentifier, entry);
}

void CTextTable::SetEntry(const char* pszIdentifier, const STextEntry& entry) {
  m_entries.Set(CXxxString(pszIdentifier != nullptr ? pszIdentifier : ""), entry);
}

const char* CTextTable::Lookup(const char* pszIdentifier, const char* pszDefault) const {
  const STextEntry* entry = Find(pszIdentifier);
  return entry != nullptr ? entry->translation.GetText() : pszDefault;
}

void CTextTable::RemoveAll() { m_entries.RemoveAll(); }

void CTextTable::Release() {
  RemoveAll();
  m_strName = "";
}

void CTextTable::ReplaceWith(const CTextTable& other) {
  RemoveAll();
  for (CEntryMap::CIterator it = other.m_entries.Begin(); it; it.Next()) m_entries.Set(it.Key(), it.Value());
}

void CTextTable::LoadExcelXml(const void* pData, int iSize, bool bClearFirst) {
  if (pData == nullptr || iSize <= 0) return;
  CExcelXmlReader reader;
  reader.Open(pData, iSize);
  if (bClearFirst) RemoveAll();

  // The style of each state: the last style of its font colour. Spreadsheet
  // programs differ in the case of the hexadecimal digits.
  CXxxString yellowStyle, blueStyle;
  for (const SExcelStyleColor& style : reader.GetStyles()) {
    if (strcasecmp(style.color, kYellow) == 0) yellowStyle = style.id;
    if (strcasecmp(style.color, kBlue) == 0) blueStyle = style.id;
  }

  if (!reader.NextRow()) ThrowFormat();
  SRowCells header = ReadRow(reader);
  if (header.count < 3 || std::strcmp(header.cells[0].data, TEXT_TABLE_HEADER_TEXT) != 0 ||
      std::strcmp(header.cells[1].data, TEXT_TABLE_HEADER_TRANSLATION) != 0 ||
      std::strcmp(header.cells[2].data, TEXT_TABLE_HEADER_IDENTIFIER) != 0) {
    ThrowFormat();
  }
  const bool withCategory = header.count >= 4;
  if (withCategory && std::strcmp(header.cells[3].data, TEXT_TABLE_HEADER_CATEGORY) != 0) ThrowFormat();

  // The notes row and the empty row under it.
  if (!reader.NextRow() || !reader.NextRow()) ThrowFormat();

  while (reader.NextRow()) {
    SRowCells row = ReadRow(reader);
    // Spreadsheet programs write blank rows (and skip them by index); they
    // carry nothing to load.
    if (!row.hasText) continue;
    if (row.count < 3) ThrowFormat();
    const SExcelCell& identifier = row.cells[2];
    if (identifier.data.IsEmpty()) continue;
    STextEntry entry;
    entry.text = row.cells[0].data;
    entry.description = row.cells[0].comment;
    const CXxxString& style = row.cells[0].styleId;
    if (!style.IsEmpty() && StringEquals(style, yellowStyle)) {
      entry.state = TEXT_STATE_UPDATE;
    } else if (!style.IsEmpty() && StringEquals(style, blueStyle)) {
      entry.state = TEXT_STATE_UNTRANSLATED;
    } else {
      entry.state = TEXT_STATE_TRANSLATED;
    }
    entry.translation = row.cells[1].data;
    if (withCategory && row.count >= 4) entry.category = row.cells[3].data;
    m_entries.Set(identifier.data, entry);
  }
}

void CTextTable::LoadFile(const char* pszPath) {
  CFileStream stream(pszPath);
  stream.Open(STREAM_READ);
  const int size = stream.GetSize();
  std::vector<char> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
  if (size > 0) stream.Read(bytes.data(), size);
  stream.Close();
  LoadExcelXml(bytes.data(), size, true);
}

void CTextTable::Load(CTextResourceSource& source, LANGID langId, bool bFallBack) {
  std::vector<const SXxxLanguage*> present;
  const SXxxLanguage* languages = XxxGetLanguages();
  for (int i = 0; i < XxxGetLanguageCount(); ++i) {
    if (source.Exists(languages[i].GetFileName())) present.push_back(&languages[i]);
  }
  const SXxxLanguage* chosen =
      XxxChooseLanguage(present.data(), static_cast<int>(present.size()), langId);
  if (chosen == nullptr) return;

  SOwnedBuffer file;
  file.pData = source.Open(chosen->GetFileName(), &file.dwSize);
  if (file.pData == nullptr) return;

  // Everything is read into a table of its own first, so that a file that
  // fails to load leaves this table as it was.
  CTextTable loaded;
  const int size = static_cast<int>(file.dwSize);
  const CXxxString englishName = XxxFindLanguage(XXX_LANG_ENGLISH_US)->GetFileName();
  if (!bFallBack || chosen->langId == XXX_LANG_ENGLISH_US || !source.Exists(englishName)) {
    loaded.LoadExcelXml(file.pData, size, true);
  } else {
    SOwnedBuffer english;
    english.pData = source.Open(englishName, &english.dwSize);
    loaded.LoadExcelXml(english.pData, static_cast<int>(english.dwSize), true);
    for (CEntryMap::CIterator it = loaded.m_entries.Begin(); it; it.Next()) it.Value().translation = "";
    loaded.LoadExcelXml(file.pData, size, false);
    for (CEntryMap::CIterator it = loaded.m_entries.Begin(); it; it.Next()) {
      if (it.Value().translation.IsEmpty()) it.Value().translation = it.Value().text;
    }
  }
  ReplaceWith(loaded);
}

void CTextTable::LoadFromResource(WORD wResourceId, LANGID langId, const SArchiveKey& first,
                                  const SArchiveKey& second, HMODULE module, bool bFallBack) {
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(wResourceId), RT_RCDATA);
  if (resource == nullptr) throw CVrnException(XxxResultFromWin32(GetLastError()));
  HGLOBAL handle = LoadResource(module, resource);
  if (handle == nullptr) throw CVrnException(XxxResultFromWin32(GetLastError()));
  const DWORD size = SizeofResource(module, resource);
  if (size == 0) throw CVrnException(XxxResultFromWin32(GetLastError()));
  const void* data = LockResource(handle);
  if (data == nullptr) throw CVrnException(XxxResultFromWin32(GetLastError()));
  LoadFromArchiveData(data, size, langId, first, second, bFallBack);
}

void CTextTable::LoadFromArchiveData(const void* pData, DWORD dwSize, LANGID langId, const SArchiveKey& first,
                                     const SArchiveKey& second, bool bFallBack) {
  if (pData == nullptr || dwSize == 0 || dwSize > 0x7FFFFFFFu) throw CVrnException(XXX_E_BADROOTKEY);
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(dwSize));
  CPacker stored;
  CZlibPacker zlib;
  CPackArchive archive(first, second, "");
  archive.SetStream(&stream);
  archive.AddPacker(&stored);
  archive.AddPacker(&zlib);
  archive.ReadDirectory();
  CArchiveResourceSource source(&archive, "");
  Load(source, langId, bFallBack);
}

void CTextTable::Merge(const CTextTable& other, bool bTakeText) {
  for (CEntryMap::CIterator it = m_entries.Begin(); it; it.Next()) {
    CEntryMap::CIterator theirs = other.m_entries.Find(it.Key());
    if (!theirs) continue;
    STextEntry& mine = it.Value();
    const STextEntry& their = theirs.Value();
    if (!StringEquals(mine.text, their.text)) {
      mine.state = their.state == TEXT_STATE_UNTRANSLATED ? TEXT_STATE_UNTRANSLATED : TEXT_STATE_UPDATE;
    } else {
      mine.state = their.state;
    }
    mine.translation = their.translation;
    if (bTakeText) mine.text = their.text;
  }
}

void CTextTable::LoadFileIfPresent(const char* pszPath, bool bMustExist) {
  if (!bMustExist && !::FileExists(pszPath)) return;
  CTextTable other;
  other.LoadFile(pszPath);
  Merge(other, false);
}

void CTextTable::LoadInto(const void* pData, int iSize) {
  CTextTable other;
  other.LoadExcelXml(pData, iSize, true);
  Merge(other, false);
}

void CTextTable::BuildWorkbook(CExcelXmlWriter& writer, bool bValidate) {
  struct SRow {
    const CXxxString* identifier;
    const STextEntry* entry;
  };
  std::vector<SRow> rows;
  for (CEntryMap::CIterator it = m_entries.Begin(); it; it.Next()) rows.push_back({&it.Key(), &it.Value()});
  if (bValidate) {
    for (const SRow& row : rows) {
      if (!IsValidUtf8(*row.identifier) || !IsValidUtf8(row.entry->text) ||
          !IsValidUtf8(row.entry->translation) || !IsValidUtf8(row.entry->description)) {
        throw CVrnException(XXX_E_BADROOTKEY);
      }
    }
  }
  std::sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) {
    if (a.entry->state != b.entry->state) return a.entry->state < b.entry->state;
    return std::strcmp(*a.identifier, *b.identifier) < 0;
  });

  writer.Begin();
  writer.AddColumns(kColumnWidth, nullptr, 4);
  SExcelStyle& yellow = writer.AddStyle();
  yellow.fontColor = kYellow;
  const CXxxString yellowId = yellow.id;
  SExcelStyle& blue = writer.AddStyle();
  blue.fontColor = kBlue;
  const CXxxString blueId = blue.id;
  SExcelStyle& bold = writer.AddStyle();
  bold.bold = true;
  const CXxxString boldId = bold.id;

  writer.AddRow(boldId);
  writer.AddCell(TEXT_TABLE_HEADER_TEXT, nullptr, nullptr);
  writer.AddCell(TEXT_TABLE_HEADER_TRANSLATION, nullptr, nullptr);
  writer.AddCell(TEXT_TABLE_HEADER_IDENTIFIER, nullptr, nullptr);
  writer.AddCell(TEXT_TABLE_HEADER_CATEGORY, nullptr, nullptr);
  writer.AddRow(nullptr);
  writer.AddCell(kNotesText, nullptr, kNotesComment);
  writer.AddRow(nullptr);
  for (const SRow& row : rows) {
    const STextEntry& entry = *row.entry;
    const char* style = entry.state == TEXT_STATE_UPDATE         ? yellowId.GetText()
                        : entry.state == TEXT_STATE_UNTRANSLATED ? blueId.GetText()
                                                                 : nullptr;
    writer.AddRow(nullptr);
    writer.AddCell(entry.text, style, entry.description.IsEmpty() ? nullptr : entry.description.GetText());
    writer.AddCell(entry.translation, nullptr, nullptr);
    writer.AddCell(*row.identifier, nullptr, nullptr);
    if (!entry.category.IsEmpty()) writer.AddCell(entry.category, nullptr, nullptr);
  }
}

void CTextTable::ExportExcelXml(const char* pszPath, bool bValidate) {
  CExcelXmlWriter writer;
  BuildWorkbook(writer, bValidate);
  writer.Save(pszPath);
}

void CTextTable::ExportExcelXmlToMemory(std::vector<char>& buffer, bool bValidate) {
  CExcelXmlWriter writer;
  BuildWorkbook(writer, bValidate);
  writer.SaveToMemory(buffer);
}
