// A resource source over the entries of an open scenario package below a
// folder prefix: the scenario's translated texts ("loc\") and its own files
// reach the resource look-ups and the text tables through it.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "core/objects/FileArchive.h"
#include "files/TextTable.h"
#include "gamedata/resources/ResourceSource.h"

class CPackageSource : public CResourceSource, public CTextResourceSource {
 public:
  // The bytes of one package entry as handed out by Open, with the count of
  // its users (1 when handed out).
  class CItem : public SResourceData {
   public:
    // Drops one user. An item whose source is gone frees itself with its
    // last user.
    void Release();

   private:
    friend class CPackageSource;
    CItem(BYTE* pData, DWORD dwSize);
    ~CItem();
    bool m_bSourceGone = false;
  };

  // A prefix that lacks the final backslash gets one.
  CPackageSource(CFileArchive* pPackage, const char* pszPrefix, int iPrefixLength);
  CPackageSource(const CPackageSource&) = delete;
  CPackageSource& operator=(const CPackageSource&) = delete;
  // Frees the items nobody holds; an item still held is freed by its last
  // Release.
  ~CPackageSource() override;

  bool Exists(const char* pszName) override;
  // The entry prefix + name, or null when there is none (or it is empty).
  CItem* Open(const char* pszName) override;
  // The same bytes for a text table: a new buffer (XxxFileFree) or null.
  void* Open(const char* pszName, DWORD* pdwSize) override;
  void Enumerate(const char* pszPattern, int iPatternLength, CFileVisitor* pVisitor);

  const CXxxString& GetPackagePrefix() const { return m_strPackagePrefix; }
  int GetItemCount() const { return static_cast<int>(m_Items.size()); }

 private:
  CXxxString Path(const char* pszName) const;

  CFileArchive* m_pPackage;
  CXxxString m_strPackagePrefix;
  std::vector<CItem*> m_Items;
};
