/*
 * Keeps identifier and text pairs in a linked chain and converts them to and from one flat, marked
 * text. Lookups walk the chain from its head through Find, so the earliest entry with a matching
 * id wins. Load and LoadUnique cut the input with SplitRecords and fill entries with
 * ParseLanguageTextRecord, while LoadGameForm scans its looser format by itself. Save does more
 * than write: it deletes the entries that the attached tree data does not name, so that data has
 * to be up to date before the call.
 */
#include "editor/triggereditor/LanguageTextStore.h"

#include <strings.h>

#include <cstring>
#include <string_view>

namespace {

std::string_view LangTextView(const CXxxString& s) { return {s.GetText(), static_cast<std::size_t>(s.GetLength())}; }
std::string_view LangTextView(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

// The sizes are compared first because strncasecmp looks at no more than a.size() characters;
// without that test "ab" would equal "abc".
bool LangTextSameId(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool LangTextContainsNoCase(std::string_view text, std::string_view search) {
  if (search.empty()) return true;
  if (search.size() > text.size()) return false;
  for (std::size_t i = 0; i + search.size() <= text.size(); ++i)
    if (strncasecmp(text.data() + i, search.data(), search.size()) == 0) return true;
  return false;
}

}  // namespace

// Without "<N>" the entry stays untouched; with "<N>" but no "<F>" the id is taken and the text
// stays as it was. For the record a<N>Hi<F>, idEnd is 1, textStart 4 and textEnd 6, which gives
// the text "Hi".
void ParseLanguageTextRecord(LanguageText& entry, const char* record, int length) {
  const std::string_view view(record, static_cast<std::size_t>(length));
  const std::size_t idEnd = view.find(kLanguageTextIdEnd);
  if (idEnd == std::string_view::npos) return;
  // After MakeUniqueId has renamed the entry, takeId is false and the record's own id, already
  // taken by another entry, must not overwrite the new one.
  if (entry.takeId) entry.id.Assign(view.data(), static_cast<int>(idEnd));
  const std::size_t textStart = idEnd + std::strlen(kLanguageTextIdEnd);
  const std::size_t textEnd = view.find(kLanguageTextEnd, textStart);
  if (textEnd != std::string_view::npos)
    entry.text.Assign(view.data() + textStart, static_cast<int>(textEnd - textStart));
}

// A null id is looked up as an empty one and so finds an entry whose id is empty.
LanguageText* LanguageTextStore::Find(const char* id) const {
  const std::string_view wanted = LangTextView(id);
  for (LanguageText* entry = GetFirst(); entry != nullptr; entry = GetNext(entry))
    if (LangTextSameId(LangTextView(entry->id), wanted)) return entry;
  return nullptr;
}

LanguageText* LanguageTextStore::Append(const CXxxString& id) {
  auto* entry = new LanguageText;
  entry->id = id;
  m_Entries.AddTail(entry);
  return entry;
}

void LanguageTextStore::Add(const char* id) {
  if (IsKnown(id, false, true)) return;
  Append(CXxxString(id != nullptr ? id : ""));
}

void LanguageTextStore::Remove(const char* id) {
  if (LanguageText* entry = Find(id); entry != nullptr) m_Entries.Delete(entry);
}

CXxxString LanguageTextStore::GetText(const char* id) const {
  const LanguageText* entry = Find(id);
  return entry != nullptr ? entry->text : CXxxString();
}

void LanguageTextStore::SetText(const char* id, const char* text) {
  if (LanguageText* entry = Find(id); entry != nullptr) entry->text = text != nullptr ? text : "";
}

void LanguageTextStore::RenameId(const char* oldId, const char* newId) {
  if (LanguageText* entry = Find(oldId); entry != nullptr) entry->id = newId != nullptr ? newId : "";
}

void LanguageTextStore::CopyText(const char* fromId, const char* toId) {
  const LanguageText* from = Find(fromId);
  if (from == nullptr) return;
  // The text is copied first because both ids may name the same entry, and SetText would then
  // assign a text from its own buffer.
  const CXxxString text = from->text;
  SetText(toId, text.GetText());
}

// With both flags set, either test is enough for true, although they mean different things: the id
// is taken, or it is an orphan. An empty id is never taken but counts as an orphan once there is
// tree data. With null or empty tree data nothing is an orphan, so Save keeps all entries.
bool LanguageTextStore::IsKnown(const char* id, bool checkTreeData, bool checkStore) const {
  const std::string_view wanted = LangTextView(id);
  if (checkStore && !wanted.empty() && Find(id) != nullptr) return true;
  if (checkTreeData && m_pTreeData != nullptr && !m_pTreeData->IsEmpty()) {
    if (wanted.empty() || LangTextView(*m_pTreeData).find(wanted) == std::string_view::npos) return true;
  }
  return false;
}

// When currentId is the last entry or is not found, start ends up null and the first search loop
// is skipped. The second loop covers the whole chain, the current entry included, so a sole match
// is found again. An empty search matches every id and steps through the entries one by one.
CXxxString LanguageTextStore::FindNext(const char* search, const char* currentId) const {
  const std::string_view wanted = LangTextView(search);
  const std::string_view current = LangTextView(currentId);
  LanguageText* start = GetFirst();
  if (!current.empty()) {
    for (; start != nullptr; start = GetNext(start)) {
      if (LangTextView(start->id) == current) {
        start = GetNext(start);
        break;
      }
    }
  }
  for (LanguageText* entry = start; entry != nullptr; entry = GetNext(entry))
    if (LangTextContainsNoCase(LangTextView(entry->id), wanted)) return entry->id;
  for (LanguageText* entry = GetFirst(); entry != nullptr; entry = GetNext(entry))
    if (LangTextContainsNoCase(LangTextView(entry->id), wanted)) return entry->id;
  return CXxxString();
}

// An id that is free, or empty, is used unchanged. If "Hint#4" with its quotes is taken, the
// closing quote is set aside, the rest is cut to "Hint and the first try is "Hint#1", then
// "Hint#2". Cutting at the "#" on every pass makes the counter replace the previous one instead of
// piling up behind it.
void LanguageTextStore::MakeUniqueId(LanguageText* entry, const char* id) {
  CXxxString unique(id != nullptr ? id : "");
  // The counter never runs out before the ids do: each pass past a taken id
  // names one more, and the store holds finitely many.
  for (unsigned counter = 1; IsKnown(unique.GetText(), false, true); ++counter) {
    std::string_view view = LangTextView(unique);
    const bool quoted = !view.empty() && view.back() == '"';
    if (quoted) view.remove_suffix(1);
    const std::size_t hash = view.find('#');
    if (hash != std::string_view::npos) view = view.substr(0, hash);
    CXxxString next(view.data(), static_cast<int>(view.size()));
    next.Append("#", 1);
    next.AppendUInt(counter);
    if (quoted) next.Append("\"", 1);
    unique = next;
    entry->takeId = false;
  }
  entry->id = unique;
}

// Hands each piece before a "<B>" to the callback, including an empty piece between two adjacent
// marks. The views point into serialised and are valid only as long as that buffer is.
template <class EachRecord>
void LanguageTextStore::SplitRecords(const char* serialised, EachRecord each) {
  const std::string_view view = LangTextView(serialised);
  const std::size_t markLength = std::strlen(kLanguageTextRecordEnd);
  std::size_t position = 0;
  while (position <= view.size()) {
    const std::size_t mark = view.find(kLanguageTextRecordEnd, position);
    if (mark == std::string_view::npos) break;
    each(view.substr(position, mark - position));
    position = mark + markLength;
  }
}

void LanguageTextStore::Load(const char* serialised) {
  // The store is emptied before the input is read, so serialised must not point into the text of
  // one of its own entries.
  Clear();
  SplitRecords(serialised, [this](std::string_view record) {
    const std::size_t idEnd = record.find(kLanguageTextIdEnd);
    // A record without "<N>" still produces an entry, with an empty id and an empty text.
    const std::size_t idLength = idEnd == std::string_view::npos ? 0 : idEnd;
    LanguageText* entry = Append(CXxxString(record.data(), static_cast<int>(idLength)));
    ParseLanguageTextRecord(*entry, record.data(), static_cast<int>(record.size()));
  });
}

void LanguageTextStore::LoadGameForm(const char* textData) {
  Clear();
  const std::string_view view = LangTextView(textData);
  const std::size_t markLength = std::strlen(kLanguageTextIdEnd);
  std::size_t position = 0;
  for (;;) {
    const std::size_t idEnd = view.find(kLanguageTextIdEnd, position);
    if (idEnd == std::string_view::npos) break;
    const std::size_t textStart = idEnd + markLength;
    // The search for ">" runs backwards from just before "<N>"; the test against position keeps
    // idEnd - 1 from wrapping round at 0. In x>7<N>Hi<F>, idEnd is 3 and open is 1, so the id is
    // "7", the text is "Hi" and the scan goes on at 11.
    const std::size_t open = idEnd > position ? view.rfind('>', idEnd - 1) : std::string_view::npos;
    // A ">" before position belongs to a marker already consumed, so this "<N>" has no id and is
    // stepped over.
    if (open == std::string_view::npos || open < position) {
      position = textStart;
      continue;
    }
    const std::string_view id = view.substr(open + 1, idEnd - open - 1);
    const std::size_t textEnd = view.find(kLanguageTextEnd, textStart);
    const std::size_t nextId = view.find(kLanguageTextIdEnd, textStart);
    std::string_view text;
    // An "<F>" behind the next "<N>" closes a later entry. The scan then resumes right after this
    // "<N>", so that the later entry is still found.
    if (textEnd != std::string_view::npos && (nextId == std::string_view::npos || nextId > textEnd)) {
      text = view.substr(textStart, textEnd - textStart);
      position = textEnd + std::strlen(kLanguageTextEnd);
    } else {
      position = textStart;
    }
    const CXxxString idText(id.data(), static_cast<int>(id.size()));
    // Position has already moved on here, so skipping an empty or repeated id cannot stall the
    // loop.
    if (id.empty() || Find(idText.GetText()) != nullptr) continue;
    LanguageText* entry = Append(idText);
    if (!text.empty()) entry->text.Assign(text.data(), static_cast<int>(text.size()));
  }
}

// Each entry joins the chain before the next record is handled, so ids repeated within the input
// are made unique among themselves as well.
void LanguageTextStore::LoadUnique(const char* serialised) {
  SplitRecords(serialised, [this](std::string_view record) {
    const std::size_t idEnd = record.find(kLanguageTextIdEnd);
    const std::size_t idLength = idEnd == std::string_view::npos ? 0 : idEnd;
    const CXxxString id(record.data(), static_cast<int>(idLength));
    // The new entry is not in the chain yet while its id is made unique, so
    // that it does not clash with itself.
    auto* entry = new LanguageText;
    MakeUniqueId(entry, id.GetText());
    m_Entries.AddTail(entry);
    ParseLanguageTextRecord(*entry, record.data(), static_cast<int>(record.size()));
  });
}

void LanguageTextStore::Save(CXxxString& out) {
  LanguageText* entry = GetFirst();
  while (entry != nullptr) {
    // The successor is fetched first, because the entry may be deleted below.
    LanguageText* next = GetNext(entry);
    if (IsKnown(entry->id.GetText(), true, false)) {
      m_Entries.Delete(entry);
    } else {
      out.Append(entry->id.GetText(), entry->id.GetLength());
      // The length 3 here and below is that of the markers and has to change with them.
      out.Append(kLanguageTextIdEnd, 3);
      out.Append(entry->text.GetText(), entry->text.GetLength());
      out.Append(kLanguageTextEnd, 3);
      out.Append(kLanguageTextRecordEnd, 3);
    }
    entry = next;
  }
}
