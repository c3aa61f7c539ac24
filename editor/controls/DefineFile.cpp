/*
 * Keeps an ordered list of name and value pairs, each a separately allocated item that owns a copy
 * of its name. Add is the one way in, also for copies and appends, and RemoveAt the one way out,
 * so allocation and release each sit in one place. Searches are linear and sorts swap the item
 * pointers, which keeps items at their addresses while their indexes change. NextFreeValue alone
 * carries state from one call to the next.
 */
#include "editor/controls/DefineFile.h"

#include <climits>
#include <cstring>

#include "editor/controls/TreeListMemory.h"

namespace {

// Bytes compare as unsigned, and only A to Z are folded, whatever the locale. A name that is the
// start of another comes first: "ab" against "ABC" meets 0 against 'c' and gives -1.
int CompareDefineNames(const char* a, const char* b, bool caseSensitive) {
  if (caseSensitive) return std::strcmp(a, b);
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a);
    unsigned char cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

}  // namespace

DefineFile::DefineFile() { m_Items.SetGrowStep(32); }

// Delegating first means the object already counts as constructed, so if a copy throws midway the
// destructor still frees the entries added so far.
DefineFile::DefineFile(const DefineFile& other) : DefineFile() { AppendFrom(other); }

DefineFile::~DefineFile() { RemoveAll(); }

DefineItem* DefineFile::Add(const char* pszName, int value) {
  auto* item = static_cast<DefineItem*>(TreeListAlloc(sizeof(DefineItem), "DefineItem"));
  try {
    item->pszName = TreeListCopyText(pszName);
  } catch (...) {
    // Until the item is in the list nothing else owns it, so each failure has to free exactly what
    // was allocated before it.
    TreeListFree(item);
    throw;
  }
  item->nValue = value;
  try {
    m_Items.Add(item);
  } catch (...) {
    TreeListFree(item->pszName);
    TreeListFree(item);
    throw;
  }
  return item;
}

// The pointer is the list's own text and dies with a Rename or removal of the entry.
const char* DefineFile::GetName(int index) const { return ValidIndex(index) ? m_Items[index]->pszName : nullptr; }

int DefineFile::GetValue(int index) const { return ValidIndex(index) ? m_Items[index]->nValue : 0; }

const char* DefineFile::GetAt(int index, int* value) const {
  if (!ValidIndex(index)) return nullptr;
  if (value != nullptr) *value = m_Items[index]->nValue;
  return m_Items[index]->pszName;
}

bool DefineFile::FindValue(const char* name, int* value) const {
  const int index = IndexOfName(name);
  if (index < 0) return false;
  if (value != nullptr) *value = m_Items[index]->nValue;
  return true;
}

const char* DefineFile::FindName(int value) const {
  const int index = IndexOfValue(value, 0);
  return index >= 0 ? m_Items[index]->pszName : nullptr;
}

int DefineFile::IndexOfName(const char* name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < m_Items.GetCount(); ++i) {
    if (std::strcmp(m_Items[i]->pszName, name) == 0) return i;
  }
  return -1;
}

// A negative start searches from the front, and one past the end finds nothing. Passing the last
// hit plus one walks through the duplicates.
int DefineFile::IndexOfValue(int value, int start) const {
  for (int i = start < 0 ? 0 : start; i < m_Items.GetCount(); ++i) {
    if (m_Items[i]->nValue == value) return i;
  }
  return -1;
}

int DefineFile::GetLongestName(int* index) const {
  int longest = 0;
  for (int i = 0; i < m_Items.GetCount(); ++i) {
    const int length = static_cast<int>(std::strlen(m_Items[i]->pszName));
    // The strict test keeps the first of equally long names. When no name has any length, *index
    // is left as it was.
    if (length > longest) {
      longest = length;
      if (index != nullptr) *index = i;
    }
  }
  return longest;
}

int DefineFile::GetMaxValue(int* index) const {
  int best = INT_MIN;
  for (int i = 0; i < m_Items.GetCount(); ++i) {
    // The i == 0 test lets a list holding only INT_MIN still report an index; an empty list
    // returns INT_MIN and leaves *index alone.
    if (i == 0 || m_Items[i]->nValue > best) {
      best = m_Items[i]->nValue;
      if (index != nullptr) *index = i;
    }
  }
  return best;
}

// The search begins one above start, and a repeated call with the same start goes on from its last
// answer, so values not yet added are not handed out twice. With 1, 2 and 4 in the list, start 1
// gives 3, then 5.
int DefineFile::NextFreeValue(int start) {
  int begin = start;
  if (m_bHasFreeValue && start == m_nFreeValueStart) {
    begin = m_nFreeValueResult;
  } else {
    m_bHasFreeValue = true;
    m_nFreeValueStart = start;
  }
  // Wraps as the 32-bit numbers do; a full list of every value cannot exist.
  int candidate = static_cast<int>(static_cast<unsigned>(begin) + 1u);
  while (IndexOfValue(candidate, 0) >= 0) candidate = static_cast<int>(static_cast<unsigned>(candidate) + 1u);
  m_nFreeValueResult = candidate;
  return candidate;
}

bool DefineFile::HasUniqueValues() const {
  for (int i = 0; i < m_Items.GetCount(); ++i) {
    // Looking only at later entries is enough, since earlier pairs were already compared.
    if (IndexOfValue(m_Items[i]->nValue, i + 1) >= 0) return false;
  }
  return true;
}

const char* DefineFile::GetEmptyText() const { return m_EmptyText.IsEmpty() ? "Nothing" : static_cast<const char*>(m_EmptyText); }

bool DefineFile::Rename(int index, const char* pszName) {
  if (!ValidIndex(index)) return false;
  // Copying before the free lets pszName be the entry's present name, and leaves the entry intact
  // if the copy throws.
  char* copy = TreeListCopyText(pszName);
  TreeListFree(m_Items[index]->pszName);
  m_Items[index]->pszName = copy;
  return true;
}

bool DefineFile::RemoveAt(int index) {
  if (!ValidIndex(index)) return false;
  DefineItem* item = m_Items[index];
  TreeListFree(item->pszName);
  TreeListFree(item);
  m_Items.RemoveAt(index);
  return true;
}

void DefineFile::RemoveValue(int value) {
  const int index = IndexOfValue(value, 0);
  if (index >= 0) RemoveAt(index);
}

void DefineFile::RemoveAll() {
  // Going from the end keeps the remaining indexes valid.
  for (int i = m_Items.GetCount() - 1; i >= 0; --i) RemoveAt(i);
}

void DefineFile::CopyTo(DefineFile& other) const { other.AppendFrom(*this); }

void DefineFile::AppendFrom(const DefineFile& other) {
  if (&other == this) {
    // The count is fixed beforehand because each Add lengthens this same list; testing the live
    // count would never end.
    const int count = GetCount();
    for (int i = 0; i < count; ++i) Add(m_Items[i]->pszName, m_Items[i]->nValue);
    return;
  }
  for (int i = 0; i < other.GetCount(); ++i) Add(other.m_Items[i]->pszName, other.m_Items[i]->nValue);
}

void DefineFile::SortByName(bool ascending, bool caseSensitive) {
  const int count = m_Items.GetCount();
  for (int i = 0; i < count; ++i) {
    for (int j = i; j < count; ++j) {
      const int order = CompareDefineNames(m_Items[i]->pszName, m_Items[j]->pszName, caseSensitive);
      // After pass i, slot i holds the first name of those remaining.
      if (ascending ? order > 0 : order < 0) std::swap(m_Items[i], m_Items[j]);
    }
  }
}

void DefineFile::SortByValue(bool ascending) {
  const int count = m_Items.GetCount();
  for (int i = 0; i < count; ++i) {
    for (int j = i; j < count; ++j) {
      const int a = m_Items[i]->nValue;
      const int b = m_Items[j]->nValue;
      // Equal values may change their order: 2(a), 2(b), 1 becomes 1, 2(b), 2(a), as the first
      // swap carries 2(a) to the end.
      if (ascending ? a > b : a < b) std::swap(m_Items[i], m_Items[j]);
    }
  }
}
