// The scenario's language texts: identifier and text pairs that trigger
// lines name by identifier. The serialised form is the records one after
// the other: id "<N>" text "<F>" "<B>". Line breaks inside a text are kept
// as the stored bytes (0xAB, CR, LF). Ids compare without regard to ASCII
// case; the text editor's tree data (a text the store reads, not owns)
// tells which entries are filed in its tree.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"

inline constexpr char kLanguageTextIdEnd[] = "<N>";
inline constexpr char kLanguageTextEnd[] = "<F>";
inline constexpr char kLanguageTextRecordEnd[] = "<B>";

class LanguageText : public CXxxLinkItem {
 public:
  CXxxString id;
  CXxxString text;
  // While set, parsing a record sets the id from it; a unique rename clears it.
  bool takeId = true;
};

class LanguageTextStore {
 public:
  // The tree data the orphan test reads (null: empty).
  void AttachTreeData(const CXxxString* treeData) { m_pTreeData = treeData; }

  void Clear() { m_Entries.DeleteAll(); }
  int GetCount() const { return m_Entries.GetCount(); }
  LanguageText* GetFirst() const { return static_cast<LanguageText*>(m_Entries.GetHead()); }
  static LanguageText* GetNext(const LanguageText* entry) { return static_cast<LanguageText*>(entry->next); }

  // The first entry with the same id (case ignored), or null.
  LanguageText* Find(const char* id) const;
  // Appends an entry with the id and an empty text unless the id is taken;
  // an empty id is never taken.
  void Add(const char* id);
  void Remove(const char* id);
  CXxxString GetText(const char* id) const;
  void SetText(const char* id, const char* text);
  void RenameId(const char* oldId, const char* newId);
  void CopyText(const char* fromId, const char* toId);
  // checkStore: a non-empty id an entry has. checkTreeData: the tree data is
  // not empty and does not hold the id (case-sensitive): an orphan.
  bool IsKnown(const char* id, bool checkTreeData, bool checkStore) const;
  // The id of the next entry after currentId (matched exactly) whose id
  // holds search (case ignored), wrapping round to the first; empty when
  // none holds it.
  CXxxString FindNext(const char* search, const char* currentId) const;
  // Gives the entry an id no entry has: cut at its first "#", then "#" and a
  // counter from 1, a closing double quote kept at the end.
  void MakeUniqueId(LanguageText* entry, const char* id);
  // Replaces the store with the records of the text (a last piece without
  // "<B>" is ignored).
  void Load(const char* serialised);
  // Replaces the store with the entries of a text data in the game's form
  // (a scenario description's, not written by the editor): ">" id "<N>"
  // text "<F>", anything between entries. Each id is the part from the last
  // ">" before its "<N>"; an entry whose "<F>" is missing or comes after a
  // further "<N>" has the empty text; of two entries with the same id (case
  // ignored) the first is kept, as the game reads the first.
  void LoadGameForm(const char* textData);
  // Appends the records of the text, renaming taken ids.
  void LoadUnique(const char* serialised);
  // Appends the serialised store to out, first dropping orphans.
  void Save(CXxxString& out);

 private:
  LanguageText* Append(const CXxxString& id);
  template <class EachRecord>
  static void SplitRecords(const char* serialised, EachRecord each);

  CXxxLinkChain m_Entries;
  const CXxxString* m_pTreeData = nullptr;
};

// Parses one record (the text between two "<B>") into the entry.
void ParseLanguageTextRecord(LanguageText& entry, const char* record, int length);
