// Text tables: translated texts by dotted identifier ("Menu.Main.ConfirmQuit"),
// kept in spreadsheet-XML workbooks that translators edit, one per language
// ("English (United States) {0409}.xml"). Languages that lack a text fall
// back to English.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "core/objects/FileArchive.h"
#include "files/ScrambleStream.h"
#include "files/XxxLanguage.h"

class CExcelXmlWriter;

// Translation states.
inline constexpr int TEXT_STATE_TRANSLATED = 0;
inline constexpr int TEXT_STATE_UPDATE = 1;
inline constexpr int TEXT_STATE_UNTRANSLATED = 2;

struct STextEntry {
  CXxxString text;         // the English source text
  CXxxString translation;  // what look-ups return
  CXxxString description;  // a note for translators
  CXxxString category;
  int state = TEXT_STATE_UNTRANSLATED;
};

// Identifiers are compared byte for byte; the hash takes every byte as a
// signed value: h = h * 5 + byte.
struct CTextKeyTraits {
  static std::uint32_t Hash(const CXxxString& key);
  static bool Equal(const CXxxString& a, const CXxxString& b);
};

// Where a table's workbooks come from: a folder, an archive, a resource.
class CTextResourceSource {
 public:
  virtual ~CTextResourceSource() = default;
  virtual bool Exists(const char* pszName) = 0;
  // A new buffer (freed with XxxFileFree) with the file's bytes, or null.
  virtual void* Open(const char* pszName, DWORD* pdwSize) = 0;
};

// The entries of a file archive below a folder prefix.
class CArchiveResourceSource : public CTextResourceSource {
 public:
  CArchiveResourceSource(CFileArchive* pArchive, const char* pszFolder);
  bool Exists(const char* pszName) override;
  void* Open(const char* pszName, DWORD* pdwSize) override;

 private:
  CXxxString Path(const char* pszName) const;

  CFileArchive* m_pArchive;
  CXxxString m_strFolder;
};

class CTextTable {
 public:
  using CEntryMap = CXxxHashMap<CXxxString, STextEntry, CTextKeyTraits>;

  CTextTable() = default;
  explicit CTextTable(const char* pszName) : m_strName(pszName) {}
  CTextTable(const CTextTable&) = delete;
  CTextTable& operator=(const CTextTable&) = delete;
  ~CTextTable() { m_entries.Free(); }

  const CXxxString& GetName() const { return m_strName; }
  void SetName(const char* pszName) { m_strName = pszName; }
  int GetCount() const { return m_entries.GetCount(); }
  // The entry of an identifier, or null.
  const STextEntry* Find(const char* pszIdentifier) const;
  const CEntryMap& GetEntries() const { return m_entries; }

  // Ignored for an empty text; the entry is new, untranslated (state 2).
  void AddText(const char* pszIdentifier, const char* pszText, const char* pszDescription,
               const char* pszCategory);
  // Inserts or replaces an entry as it is.
  void SetEntry(const char* pszIdentifier, const STextEntry& entry);
  const char* Lookup(const char* pszIdentifier, const char* pszDefault) const;
  void RemoveAll();
  void Release();

  // Reads a workbook from memory. Header and row errors throw CVrnException
  // 0x80048811; the entries read before the failure stay. Empty input
  // leaves the table as it is.
  void LoadExcelXml(const void* pData, int iSize, bool bClearFirst);
  void LoadFile(const char* pszPath);
  // Loads the best language that source offers (English texts fill what the
  // language lacks when bFallBack). When a file fails to load, the failure
  // is thrown and the table keeps what it held before the call.
  void Load(CTextResourceSource& source, LANGID langId, bool bFallBack);
  // The same from a program resource holding a packed archive. A resource
  // that cannot be found, loaded, sized or locked throws CVrnException with
  // the Win32 error as 0x8007xxxx.
  void LoadFromResource(WORD wResourceId, LANGID langId, const SArchiveKey& first, const SArchiveKey& second,
                        HMODULE module, bool bFallBack);
  // The same from the bytes of a packed archive in memory.
  void LoadFromArchiveData(const void* pData, DWORD dwSize, LANGID langId, const SArchiveKey& first,
                           const SArchiveKey& second, bool bFallBack);

  // Takes over the translation (and with bTakeText the text) of every entry
  // that other holds too, and sets the state from the comparison of texts.
  void Merge(const CTextTable& other, bool bTakeText);
  void LoadFileIfPresent(const char* pszPath, bool bMustExist);
  void LoadInto(const void* pData, int iSize);

  // With bValidate every text is checked to be UTF-8 first (CVrnException
  // 0x80048002, nothing written).
  void ExportExcelXml(const char* pszPath, bool bValidate);
  void ExportExcelXmlToMemory(std::vector<char>& buffer, bool bValidate);

 private:
  void BuildWorkbook(CExcelXmlWriter& writer, bool bValidate);
  void ReplaceWith(const CTextTable& other);

  CXxxString m_strName;
  CEntryMap m_entries;
};

// The header texts of a workbook.
inline constexpr const char* TEXT_TABLE_HEADER_TEXT = "Text to translate";
inline constexpr const char* TEXT_TABLE_HEADER_TRANSLATION = "Translated text (Edit only this column)";
inline constexpr const char* TEXT_TABLE_HEADER_IDENTIFIER = "Text identifier";
inline constexpr const char* TEXT_TABLE_HEADER_CATEGORY = "Category";
