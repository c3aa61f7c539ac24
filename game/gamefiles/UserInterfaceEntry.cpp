/*
 * Serialises the user interface state to a flat byte list and reads it back. The writer appends
 * each field's raw bytes, and the reader takes the same fields in the same order, so a change to
 * one side needs the same change in the other. Errors are not checked after each read: the reader
 * remembers the first one, gives zeros from then on, and the result is tested at the end. The
 * commander part comes last because it is read only for the matching player.
 */
#include "game/gamefiles/UserInterfaceEntry.h"

#include <cstring>
#include <utility>

#include "core/errors/ResultCodes.h"

namespace {

class CUiEntryWriter {
 public:
  explicit CUiEntryWriter(std::vector<BYTE>& out) : m_Out(out) {}
  // Copies the value's memory as it is, in the machine's byte order. Structures are written member
  // by member through the methods below, so their padding does not reach the output.
  template <class T>
  void Value(const T& v) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&v);
    m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
  }
  void Text(const std::string& text) {
    // A text ends at its first zero byte.
    m_Out.insert(m_Out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::strlen(text.c_str())));
    m_Out.push_back(0);
  }
  // Writes 1 + 1 + 2 + 4 = 8 bytes, which is what kUiEntryIdBytes counts on.
  void Id(const SUiEntryId& id) {
    Value(id.ucKind);
    Value(id.ucSpare);
    Value(id.wSlot);
    Value(id.dwUnique);
  }
  // All 15 slots are written whatever iCount is, so a group takes a fixed 4 + 15 * 8 = 124 bytes.
  void Group(const SUiEntryGroup& group) {
    Value(group.iCount);
    for (const SUiEntryId& id : group.aIds) Id(id);
  }

 private:
  std::vector<BYTE>& m_Out;
};

// Reads field by field; the first failure stays and every later read gives
// zeros.
class CUiEntryReader {
 public:
  CUiEntryReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}
  DWORD Result() const { return m_dwResult; }
  // Keeps the first code, so a later range check on zeros cannot hide the real cause.
  void Refuse(DWORD code) {
    if (m_dwResult == 0) m_dwResult = code;
  }
  DWORD Left() const { return m_dwResult != 0 ? 0 : m_dwSize - m_dwPos; }
  template <class T>
  T Value() {
    T v{};
    if (m_dwResult != 0) return v;
    // m_dwPos does not pass m_dwSize, so the subtraction cannot wrap, whereas m_dwPos + sizeof(T)
    // could.
    if (m_dwSize - m_dwPos < sizeof(T)) {
      Refuse(XXX_E_STREAMREAD);
      return v;
    }
    std::memcpy(&v, m_pData + m_dwPos, sizeof(T));
    m_dwPos += sizeof(T);
    return v;
  }
  std::string Text() {
    if (m_dwResult != 0) return {};
    // The search is bounded by the bytes left, so a text without its terminator is refused instead
    // of read past the end.
    const void* end = std::memchr(m_pData + m_dwPos, 0, m_dwSize - m_dwPos);
    if (end == nullptr) {
      Refuse(XXX_E_STREAMREAD);
      return {};
    }
    const auto* stop = static_cast<const BYTE*>(end);
    std::string text(reinterpret_cast<const char*>(m_pData + m_dwPos), reinterpret_cast<const char*>(stop));
    // Steps over the terminator as well, so an empty text still uses one byte.
    m_dwPos = static_cast<DWORD>(stop - m_pData) + 1;
    return text;
  }
  SUiEntryId Id() {
    SUiEntryId id;
    id.ucKind = Value<BYTE>();
    id.ucSpare = Value<BYTE>();
    id.wSlot = Value<WORD>();
    id.dwUnique = Value<DWORD>();
    return id;
  }
  void Group(SUiEntryGroup& group) {
    group.iCount = Value<LONG>();
    // After a refusal the loop still runs, but its reads return zeros and do not move the
    // position.
    if (group.iCount < 0 || group.iCount > kUiEntryGroupSize) Refuse(XXX_E_BADFORMAT);
    for (SUiEntryId& id : group.aIds) id = Id();
  }
  // A count of a list whose entries take at least `least` bytes each.
  LONG Count(DWORD least) {
    const LONG count = Value<LONG>();
    // The product is taken in 64 bits so that a huge count cannot wrap. With 20 bytes left and
    // entries of at least 15, a count of 1 passes and 2 is refused, since 30 > 20. Returning 0
    // keeps the caller's loop from running.
    if (count < 0 || static_cast<ULONGLONG>(count) * least > Left()) {
      Refuse(XXX_E_BADFORMAT);
      return 0;
    }
    return count;
  }

 private:
  const BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwPos = 0;
  DWORD m_dwResult = 0;
};

}  // namespace

std::vector<BYTE> XxxWriteUiEntry(const SUiEntry& entry) {
  std::vector<BYTE> out;
  CUiEntryWriter w(out);
  w.Value(static_cast<LONG>(entry.quests.size()));
  for (const SUiEntryQuest& q : entry.quests) {
    w.Text(q.strKey);
    w.Text(q.strTitle);
    w.Text(q.strDescription);
    w.Value(q.iState);
    w.Value(q.iType);
    w.Value(static_cast<LONG>(q.objectives.size()));
    for (const SUiEntryObjective& o : q.objectives) {
      w.Text(o.strKey);
      w.Text(o.strText);
      w.Value(o.iState);
    }
  }
  w.Text(entry.strMessages);
  w.Value(entry.iMapId);
  w.Value(entry.fCameraX);
  w.Value(entry.fCameraZ);
  w.Value(static_cast<LONG>(entry.animations.size()));
  for (const std::string& name : entry.animations) w.Text(name);
  w.Value(entry.ucPlayerId);
  // Another player's reader stops before this part, so fields that all readers need must come
  // before it.
  if (entry.bHasCommander) {
    const SUiEntryCommander& c = entry.commander;
    w.Value(c.iCurrent);
    w.Group(c.selection);
    w.Group(c.setAside);
    w.Value(static_cast<LONG>(c.activeList.size()));
    for (const SUiEntryId& id : c.activeList) w.Id(id);
    for (const SUiEntryGroup& g : c.groups) w.Group(g);
    for (const std::vector<LONG>& list : c.superGroups) {
      w.Value(static_cast<LONG>(list.size()));
      for (LONG group : list) w.Value(group);
    }
    w.Value(c.iActiveSuperGroup);
    // Derived from the index: 0 to 3 give 1, and -1 gives 0. The structure's own
    // ucSuperGroupActive is not written.
    w.Value(static_cast<BYTE>(c.iActiveSuperGroup != -1 ? 1 : 0));
  }
  return out;
}

DWORD XxxReadUiEntry(const BYTE* data, DWORD size, BYTE localPlayerId, SUiEntry& entry) {
  CUiEntryReader r(data, size);
  // Everything goes into a local entry first, so a failure halfway leaves the caller's entry
  // untouched.
  SUiEntry read;
  // A quest takes at least 3 zero bytes and three ints.
  const LONG quests = r.Count(3 + 12);
  for (LONG i = 0; i < quests && r.Result() == 0; ++i) {
    SUiEntryQuest q;
    q.strKey = r.Text();
    q.strTitle = r.Text();
    q.strDescription = r.Text();
    q.iState = r.Value<LONG>();
    q.iType = r.Value<LONG>();
    // An objective takes at least two terminators and one LONG, 6 bytes.
    const LONG objectives = r.Count(2 + 4);
    for (LONG j = 0; j < objectives && r.Result() == 0; ++j) {
      SUiEntryObjective o;
      o.strKey = r.Text();
      o.strText = r.Text();
      o.iState = r.Value<LONG>();
      q.objectives.push_back(std::move(o));
    }
    read.quests.push_back(std::move(q));
  }
  read.strMessages = r.Text();
  read.iMapId = r.Value<LONG>();
  read.fCameraX = r.Value<float>();
  read.fCameraZ = r.Value<float>();
  const LONG animations = r.Count(1);
  for (LONG i = 0; i < animations && r.Result() == 0; ++i) read.animations.push_back(r.Text());
  read.ucPlayerId = r.Value<BYTE>();
  // For another player the remaining bytes stay unread, and the read still succeeds with
  // bHasCommander false.
  if (r.Result() == 0 && read.ucPlayerId == localPlayerId) {
    read.bHasCommander = true;
    SUiEntryCommander& c = read.commander;
    c.iCurrent = r.Value<LONG>();
    r.Group(c.selection);
    // The current index must lie inside the selection: 2 is fine for three entries and refused for
    // two. An empty selection allows index 0 alone.
    if (c.iCurrent < 0 || (c.iCurrent >= c.selection.iCount && !(c.iCurrent == 0 && c.selection.iCount == 0)))
      r.Refuse(XXX_E_BADFORMAT);
    r.Group(c.setAside);
    const LONG active = r.Count(kUiEntryIdBytes);
    for (LONG i = 0; i < active && r.Result() == 0; ++i) c.activeList.push_back(r.Id());
    for (SUiEntryGroup& g : c.groups) r.Group(g);
    for (std::vector<LONG>& list : c.superGroups) {
      const LONG count = r.Count(4);
      for (LONG i = 0; i < count && r.Result() == 0; ++i) {
        const LONG group = r.Value<LONG>();
        // The refused value is still pushed, but the refusal ends the loop and the whole local
        // entry is dropped.
        if (group < 0 || group >= kUiEntryGroupCount) r.Refuse(XXX_E_BADFORMAT);
        list.push_back(group);
      }
    }
    c.iActiveSuperGroup = r.Value<LONG>();
    if (c.iActiveSuperGroup < -1 || c.iActiveSuperGroup >= kUiEntrySuperGroupCount) r.Refuse(XXX_E_BADFORMAT);
    c.ucSuperGroupActive = r.Value<BYTE>();
  }
  if (r.Result() != 0) return r.Result();
  entry = std::move(read);
  return 0;
}

void XxxMergePlayedAnimations(std::vector<std::string>& played, const std::vector<std::string>& stored) {
  for (const std::string& name : stored) {
    bool held = false;
    // Names added in this call are compared as well, so a name stored twice is added once. New
    // names keep their stored order.
    for (const std::string& have : played) held = held || have == name;
    if (!held) played.push_back(name);
  }
}
