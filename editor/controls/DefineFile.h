// An ordered list of named integer values: the choices a property offers
// (a few names with their values) behind the tree list's choice and flag
// cells. Order is insertion order until a sort; names and values need not
// be unique, and every search answers the first entry in list order. Name
// searches compare bytes (case-sensitive). The index-taking accesses refuse
// an index outside the list instead of reading past it.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"

struct DefineItem {
  char* pszName;
  int nValue;
};

class DefineFile {
 public:
  DefineFile();
  // An empty list that then holds a copy of every entry of the source (the
  // empty text is not copied).
  DefineFile(const DefineFile& other);
  DefineFile& operator=(const DefineFile&) = delete;
  ~DefineFile();

  DefineItem* Add(const char* pszName, int value);
  int GetCount() const { return m_Items.GetCount(); }
  // Null (GetName) or 0 (GetValue) for an index outside the list.
  const char* GetName(int index) const;
  int GetValue(int index) const;
  // The name, and the value in *value, for a valid index; otherwise null and
  // *value untouched.
  const char* GetAt(int index, int* value) const;
  bool FindValue(const char* name, int* value) const;
  const char* FindName(int value) const;
  int IndexOfName(const char* name) const;
  int IndexOfValue(int value, int start) const;
  int GetLongestName(int* index) const;
  int GetMaxValue(int* index) const;
  int NextFreeValue(int start);
  bool HasUniqueValues() const;
  const char* GetEmptyText() const;
  void SetEmptyText(const char* text) { m_EmptyText = text; }
  // False (nothing changed) for an index outside the list.
  bool Rename(int index, const char* pszName);
  bool RemoveAt(int index);
  void RemoveValue(int value);
  void RemoveAll();
  void CopyTo(DefineFile& other) const;
  void AppendFrom(const DefineFile& other);
  void SortByName(bool ascending, bool caseSensitive);
  void SortByValue(bool ascending);

 private:
  bool ValidIndex(int index) const { return index >= 0 && index < m_Items.GetCount(); }

  CXxxDArray<DefineItem*> m_Items;
  CXxxString m_EmptyText;
  bool m_bHasFreeValue = false;
  int m_nFreeValueStart = 0;
  int m_nFreeValueResult = 0;
};
