// How far a profile has come in the campaigns: the CampaignData tree, its
// queries and setters, and the guarded forms of its stored values.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/Crc32.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "files/PropertyArchive.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/CampaignCatalogue.h"

namespace {

// Keeps a tree of campaign entries in the player profile, found by Uuid, and answers from it which
// stages are reached or completed. Given a catalogue node, the stage queries and setters turn it
// into its campaign and then into that campaign's entry; the setters only raise the stored stage.
// On saving, the stage and the trigger data are scrambled with the entry's Uuid and given a check,
// and reading drops a value whose check fails. Tester mode answers the stage queries without
// looking at the tree. The ids mark the values in the archive and must stay the same for existing
// profiles to be read.
enum : DWORD {
  kEntryIdTitle = 100,
  kEntryIdUuid = 200,
  kEntryIdStarted = 250,
  kEntryIdStageCompleted = 300,
  kEntryIdTriggerData = 400,
  kEntryIdEntry = 1000,
};

constexpr DWORD kTriggerHeaderSize = 8;
// Stages a guarded word can carry: -2 to 253.
constexpr LONG kStageLowest = kStageUndecided;
// A stage is stored as its distance from -2 in one byte, so 253 becomes 255, the largest that
// fits.
constexpr LONG kStageHighest = 253;
// Nesting of CampaignData blocks a reader follows.
constexpr int kMaxEntryDepth = 16;

// The fixed table of the guarded forms: a byte permutation made by a small
// linear generator, and sixteen words drawn from it.
constexpr std::array<BYTE, 256> MakeGuardTable() {
  std::array<BYTE, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<BYTE>(i);
  DWORD state = 0x2545F491u;
  // Shuffles from the top down, swapping each place with one at or below it, so the table stays a
  // permutation. Another constant or loop order would give another table, and stage words and
  // trigger data already stored would fail their checks.
  for (int i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    const int j = static_cast<int>((state >> 8) % static_cast<DWORD>(i + 1));
    const BYTE t = table[static_cast<size_t>(i)];
    table[static_cast<size_t>(i)] = table[static_cast<size_t>(j)];
    table[static_cast<size_t>(j)] = t;
  }
  return table;
}
constexpr std::array<BYTE, 256> kGuardTable = MakeGuardTable();

DWORD GuardTableWord(int i) {
  // The mask keeps the index in 0 to 15: 18 becomes 2 and picks bytes 8 to 11, lowest byte first.
  const size_t at = static_cast<size_t>((i & 15) * 4);
  return static_cast<DWORD>(kGuardTable[at]) | static_cast<DWORD>(kGuardTable[at + 1]) << 8 |
         static_cast<DWORD>(kGuardTable[at + 2]) << 16 | static_cast<DWORD>(kGuardTable[at + 3]) << 24;
}

DWORD UuidCrc(const GUID& uuid) {
  BYTE bytes[16];
  std::memcpy(bytes, &uuid, sizeof(bytes));
  return XxxCrc32(bytes, sizeof(bytes), nullptr);
}

const BYTE* UuidBytes(const GUID& uuid) { return reinterpret_cast<const BYTE*>(&uuid); }

// Folds a keyed 32-bit mix into 16 bits. The stage passed here is the shifted byte, not the stage
// itself, and guarding and unguarding must pass the same one.
WORD StageCheck(BYTE random, BYTE stage, DWORD crc) {
  DWORD h = crc ^ GuardTableWord(random) ^ (static_cast<DWORD>(stage) * 0x01000193u) ^ (random * 0x9E3779B1u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<WORD>(h ^ (h >> 16));
}

DWORD RandomWord() {
  const GUID g = XxxNewGuid();
  DWORD w = 0;
  std::memcpy(&w, &g, sizeof(w));
  return w;
}

bool IsZero(const GUID& uuid) {
  static const GUID zero = {};
  return std::memcmp(&uuid, &zero, sizeof(GUID)) == 0;
}

bool TesterMode() { return g_pConsole != nullptr && g_pConsole->IsTesterMode(); }

void ReadEntryBlock(CPlayerProfile& profile, IPropertyArchive& archive, CCampaignDataArray& array, int depth);

// Reads ids until 0 ends the block. They may come in any order, and unknown ones are skipped to
// keep the archive in step; a value that is absent or fails its check leaves the field's default.
void ReadEntryValues(CPlayerProfile& profile, IPropertyArchive& archive, CCampaignData& entry, int depth) {
  bool bStage = false;
  DWORD stageWord = 0;
  bool bData = false;
  std::vector<BYTE> data;
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kEntryIdTitle: archive.ReadText(entry.Title, sizeof(entry.Title)); break;
      case kEntryIdUuid: {
        char text[XXX_GUID_TEXT_SIZE];
        archive.ReadText(text, sizeof(text));
        XxxParseGuid(&entry.Uuid, text);
        break;
      }
      case kEntryIdStarted: entry.Started = archive.ReadBool(); break;
      case kEntryIdStageCompleted:
        stageWord = archive.ReadUInt32();
        bStage = true;
        break;
      case kEntryIdTriggerData: {
        const DWORD size = archive.GetDataSize();
        // Anything shorter than the header cannot be checked, and the profile's read limit caps
        // the allocation below. A size of exactly 8 is accepted and means empty data.
        if (size < kTriggerHeaderSize || size > profile.GetReadLimit()) {
          archive.Skip();
          break;
        }
        data.assign(size, 0);
        data.resize(archive.ReadData(data.data(), size));
        bData = true;
        break;
      }
      case kEntryIdEntry:
        // The outermost block has depth 0, so depths 0 to 15 are read and a deeper block is
        // skipped whole, which bounds the recursion.
        if (depth + 1 >= kMaxEntryDepth) {
          archive.Skip();
        } else {
          ReadEntryBlock(profile, archive, entry.Children, depth + 1);
        }
        break;
      default: archive.Skip(); break;
    }
  }
  // The guards need the entry's Uuid, which may come after the values.
  LONG stage = 0;
  if (bStage && XxxUnguardStageValue(stageWord, entry.Uuid, &stage)) entry.StageCompleted = stage;
  std::vector<BYTE> plain;
  if (bData && XxxUnguardTriggerData(data.data(), static_cast<DWORD>(data.size()), entry.Uuid, &plain))
    entry.TriggerData.swap(plain);
}

// Appends one entry and fills it in place. An entry left with a zero Uuid is removed again
// together with its children, since its values could not be looked up.
void ReadEntryBlock(CPlayerProfile& profile, IPropertyArchive& archive, CCampaignDataArray& array, int depth) {
  array.push_back(std::make_unique<CCampaignData>());
  CCampaignData& entry = *array.back();
  ReadEntryValues(profile, archive, entry, depth);
  if (IsZero(entry.Uuid)) array.pop_back();
}

void WriteEntries(IPropertyArchive& archive, const CCampaignDataArray& array) {
  for (const auto& entry : array) {
    archive.BeginBlock(kEntryIdEntry, "CampaignData");
    archive.WriteString(kEntryIdTitle, "Title", entry->Title);
    char text[XXX_GUID_TEXT_SIZE];
    XxxFormatGuid(entry->Uuid, text, sizeof(text));
    archive.WriteString(kEntryIdUuid, "Uuid", text);
    archive.WriteBool(kEntryIdStarted, "Started", entry->Started);
    archive.WriteUInt32(kEntryIdStageCompleted, "StageCompleted",
                        XxxGuardStageValue(entry->StageCompleted, entry->Uuid, static_cast<BYTE>(RandomWord())));
    if (!entry->TriggerData.empty()) {
      const std::vector<BYTE> guarded = XxxGuardTriggerData(entry->TriggerData, entry->Uuid, RandomWord());
      archive.WriteData(kEntryIdTriggerData, "TriggerData", guarded.data(), static_cast<DWORD>(guarded.size()));
    }
    WriteEntries(archive, entry->Children);
    archive.EndBlock();
  }
}

}  // namespace

// ------------------------------------------------------------------ guarded forms

DWORD XxxGuardStageValue(LONG stage, const GUID& uuid, BYTE random) {
  // The word holds the random byte in bits 0 to 7, the hidden stage in bits 8 to 15 and the check
  // in the upper 16. Stages outside the range are clamped first, so 300 is stored as 253.
  if (stage < kStageLowest) stage = kStageLowest;
  if (stage > kStageHighest) stage = kStageHighest;
  const DWORD crc = UuidCrc(uuid);
  const BYTE value = static_cast<BYTE>(stage - kStageLowest);
  const BYTE hidden = static_cast<BYTE>(value ^ static_cast<BYTE>(crc) ^ random);
  return static_cast<DWORD>(random) | static_cast<DWORD>(hidden) << 8 |
         static_cast<DWORD>(StageCheck(random, value, crc)) << 16;
}

// Undoes the guarding by repeating the same XOR, then recomputes the check. On failure the output
// is left untouched; with a null output pointer the call only checks the word.
bool XxxUnguardStageValue(DWORD word, const GUID& uuid, LONG* pStage) {
  const DWORD crc = UuidCrc(uuid);
  const BYTE random = static_cast<BYTE>(word);
  const BYTE value = static_cast<BYTE>(static_cast<BYTE>(word >> 8) ^ static_cast<BYTE>(crc) ^ random);
  if (static_cast<WORD>(word >> 16) != StageCheck(random, value, crc)) return false;
  const LONG stage = static_cast<LONG>(value) + kStageLowest;
  if (stage > kStageHighest) return false;
  if (pStage != nullptr) *pStage = stage;
  return true;
}

namespace {

// The key byte of position i: a Uuid byte and the next byte of a generator
// seeded with the CRC-32 of the whole Uuid, so that every byte of the Uuid
// reaches every position.
BYTE KeyByte(const BYTE* uuid, DWORD& state, size_t i) {
  state = state * 1664525u + 1013904223u;
  return static_cast<BYTE>(uuid[i & 15] ^ (state >> 24));
}

// Each byte is mixed with its key byte and the table entry of the byte
// written before it, so a change spreads to every later byte.
void ScrambleBytes(std::vector<BYTE>& bytes, const GUID& uuid) {
  const BYTE* key = UuidBytes(uuid);
  DWORD state = UuidCrc(uuid);
  // The first byte has none before it, so the second byte of the CRC stands in; unscrambling must
  // start from the same value.
  BYTE previous = static_cast<BYTE>(state >> 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const BYTE out = static_cast<BYTE>(bytes[i] ^ KeyByte(key, state, i) ^ kGuardTable[previous]);
    bytes[i] = out;
    previous = out;
  }
}

void UnscrambleBytes(std::vector<BYTE>& bytes, const GUID& uuid) {
  const BYTE* key = UuidBytes(uuid);
  DWORD state = UuidCrc(uuid);
  BYTE previous = static_cast<BYTE>(state >> 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The chain runs over scrambled bytes, so the stored byte is kept before the plain one
    // overwrites it.
    const BYTE in = bytes[i];
    bytes[i] = static_cast<BYTE>(in ^ KeyByte(key, state, i) ^ kGuardTable[previous]);
    previous = in;
  }
}

void PutWord(BYTE* p, DWORD w) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(w >> (8 * i));
}

DWORD GetWord(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

}  // namespace

// Lays out the random word in bytes 0 to 3, the CRC-32 in 4 to 7 and the data from 8, so 3 data
// bytes give 11. The random word comes first because the chaining then carries it into the bytes
// after it.
std::vector<BYTE> XxxGuardTriggerData(const std::vector<BYTE>& data, const GUID& uuid, DWORD random) {
  std::vector<BYTE> bytes(kTriggerHeaderSize + data.size(), 0);
  PutWord(bytes.data(), random);
  std::copy(data.begin(), data.end(), bytes.begin() + kTriggerHeaderSize);
  // The CRC covers the whole buffer while its own field is still zero, and must be in place before
  // the scrambling.
  PutWord(bytes.data() + 4, XxxCrc32(bytes.data(), bytes.size(), nullptr));
  ScrambleBytes(bytes, uuid);
  return bytes;
}

bool XxxUnguardTriggerData(const BYTE* pBytes, DWORD dwSize, const GUID& uuid, std::vector<BYTE>* pData) {
  if (pBytes == nullptr || dwSize < kTriggerHeaderSize) return false;
  std::vector<BYTE> bytes(pBytes, pBytes + dwSize);
  UnscrambleBytes(bytes, uuid);
  const DWORD stored = GetWord(bytes.data() + 4);
  // The field must be zero again, as it was when the stored CRC was made.
  PutWord(bytes.data() + 4, 0);
  if (XxxCrc32(bytes.data(), bytes.size(), nullptr) != stored) return false;
  if (pData != nullptr) pData->assign(bytes.begin() + kTriggerHeaderSize, bytes.end());
  return true;
}

namespace {

// The key stream of the account value: a generator seeded with the CRC-32
// of the nickname, a line break and the e-mail text.
DWORD AccountSeed(const char* pszNick, const char* pszEMail) {
  // The line break keeps the two texts apart: "ab" with "c" and "a" with "bc" give different keys.
  // A null text counts as empty.
  std::string key = pszNick != nullptr ? pszNick : "";
  key += '\n';
  key += pszEMail != nullptr ? pszEMail : "";
  return XxxCrc32(key.data(), key.size(), nullptr);
}

BYTE NextKeyByte(DWORD& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<BYTE>(state >> 24);
}

}  // namespace

// Fills the whole array: four random bytes, the text, its terminator and zeros, all scrambled.
// Text longer than the array size less 5 is cut. Each output byte is also XORed into the next one,
// which carries the random start through the rest.
void XxxScrambleAccountValue(const char* pszText, const char* pszNick, const char* pszEMail, DWORD random,
                             BYTE (&out)[kProfileAccountValueSize]) {
  BYTE plain[kProfileAccountValueSize] = {};
  PutWord(plain, random);
  std::snprintf(reinterpret_cast<char*>(plain + 4), kProfileAccountValueSize - 4, "%s",
                pszText != nullptr ? pszText : "");
  DWORD state = AccountSeed(pszNick, pszEMail);
  BYTE previous = 0;
  for (int i = 0; i < kProfileAccountValueSize; ++i) {
    out[i] = static_cast<BYTE>(plain[i] ^ NextKeyByte(state) ^ previous);
    previous = out[i];
  }
}

// Needs the same nickname and e-mail text as the scrambling; the value holds no check, so other
// texts give a different result instead of an error.
void XxxUnscrambleAccountValue(const BYTE (&value)[kProfileAccountValueSize], const char* pszNick,
                               const char* pszEMail, char* pszText, int iTextSize) {
  if (pszText == nullptr || iTextSize <= 0) return;
  // The extra zero byte ends the text even if the decoded bytes hold no terminator.
  BYTE plain[kProfileAccountValueSize + 1] = {};
  DWORD state = AccountSeed(pszNick, pszEMail);
  BYTE previous = 0;
  for (int i = 0; i < kProfileAccountValueSize; ++i) {
    plain[i] = static_cast<BYTE>(value[i] ^ NextKeyByte(state) ^ previous);
    previous = value[i];
  }
  plain[kProfileAccountValueSize] = 0;
  std::snprintf(pszText, static_cast<size_t>(iTextSize), "%s", reinterpret_cast<const char*>(plain + 4));
}

// ------------------------------------------------------------------ tree

std::unique_ptr<CCampaignData> CCampaignData::Clone() const {
  // Children are held by unique_ptr and so are cloned one by one. A field added to the type must
  // be copied here too.
  auto copy = std::make_unique<CCampaignData>();
  std::memcpy(copy->Title, Title, sizeof(Title));
  copy->Uuid = Uuid;
  copy->Started = Started;
  copy->StageCompleted = StageCompleted;
  copy->TriggerData = TriggerData;
  for (const auto& child : Children) copy->Children.push_back(child->Clone());
  return copy;
}

// Gives the node itself if its Type is 0 or it has no parent, else the nearest ancestor of Type 0.
// If no ancestor has that Type, the topmost one is returned, so only a null node gives null.
const CCampaignEntry* XxxCampaignOfNode(const CCampaignEntry* pNode) {
  if (pNode == nullptr) return nullptr;
  if (pNode->Type == 0 || pNode->GetParent() == nullptr) return pNode;
  const CCampaignEntry* top = pNode;
  for (const CCampaignEntry* p = pNode->GetParent(); p != nullptr; p = p->GetParent()) {
    if (p->Type == 0) return p;
    top = p;
  }
  return top;
}

// Searches depth first, each entry before its children, starting from the profile's own array when
// none is given. With duplicate Uuids the first one met wins. The returned pointer stays owned by
// the tree.
CCampaignData* CPlayerProfile::FindCampaignData(const GUID& uuid, CCampaignDataArray* pArray) {
  if (IsZero(uuid)) return nullptr;
  CCampaignDataArray& array = pArray != nullptr ? *pArray : m_CampaignData;
  for (auto& entry : array) {
    if (std::memcmp(&entry->Uuid, &uuid, sizeof(GUID)) == 0) return entry.get();
    if (CCampaignData* found = FindCampaignData(uuid, &entry->Children)) return found;
  }
  return nullptr;
}

// Adds an entry without looking for an existing one, so callers search first to avoid duplicates.
// Missing entries above it are made by recursion.
CCampaignData* CPlayerProfile::AddCampaignData(const CCampaignEntry* pNode) {
  // An entry without a Uuid would be dropped by the next reading: nodes
  // without one get none, and their entries go below the nearest node that
  // has one (else to the top level).
  if (pNode == nullptr || IsZero(XxxCampaignOfNode(pNode)->Uuid)) return nullptr;
  CCampaignDataArray* target = &m_CampaignData;
  const CCampaignEntry* parent = pNode->GetParent();
  while (parent != nullptr && IsZero(XxxCampaignOfNode(parent)->Uuid)) parent = XxxCampaignOfNode(parent)->GetParent();
  if (parent != nullptr) {
    CCampaignData* above = FindCampaignData(XxxCampaignOfNode(parent)->Uuid);
    if (above == nullptr) above = AddCampaignData(parent);
    if (above != nullptr) target = &above->Children;
  }
  auto entry = std::make_unique<CCampaignData>();
  std::snprintf(entry->Title, sizeof(entry->Title), "%s", pNode->GetTitle());
  entry->Uuid = XxxCampaignOfNode(pNode)->Uuid;
  CCampaignData* added = entry.get();
  target->push_back(std::move(entry));
  return added;
}

CCampaignData* CPlayerProfile::EntryOf(const CCampaignEntry* pNode, bool bCreate) {
  const CCampaignEntry* campaign = XxxCampaignOfNode(pNode);
  if (campaign == nullptr) return nullptr;
  CCampaignData* entry = FindCampaignData(campaign->Uuid);
  if (entry == nullptr && bCreate) entry = AddCampaignData(campaign);
  return entry;
}

// Undecided (-2) turns into the first open stage only for the campaign with Index 0 or without a
// node, and the result is stored, so even a query can change the entry. Other campaigns stay at
// -2, for which no stage counts as reached until a setter raises it.
LONG CPlayerProfile::ResolvedStage(CCampaignData* pEntry, const CCampaignEntry* pCampaign) {
  if (pEntry->StageCompleted == kStageUndecided) {
    if (pCampaign == nullptr || pCampaign->Index == 0) pEntry->StageCompleted = kStageFirstOpen;
  }
  return pEntry->StageCompleted;
}

// Works from a Uuid alone, so the campaign's Index is unknown: an undecided entry is opened
// whatever its campaign, and with no entry only stage 0 is reached.
bool CPlayerProfile::IsStageReachedById(const GUID& campaign, int iStage) {
  if (IsZero(campaign) || iStage < 0) return false;
  if (TesterMode()) return true;
  CCampaignData* entry = FindCampaignData(campaign);
  if (entry == nullptr) return iStage == 0;
  if (entry->StageCompleted == kStageUndecided) entry->StageCompleted = kStageFirstOpen;
  return iStage <= entry->StageCompleted + 1;
}

// A stage is reached when the one before it is completed: a stored 2 opens indexes 0 to 3. Without
// an entry only the first stage of the campaign with Index 0 is open.
bool CPlayerProfile::IsStageReached(const CCampaignEntry* pStage) {
  if (pStage == nullptr || pStage->GetParent() == nullptr) return false;
  if (TesterMode()) return true;
  const CCampaignEntry* campaign = pStage->GetParent();
  CCampaignData* entry = EntryOf(campaign, false);
  if (entry == nullptr) return campaign->Index == 0 && pStage->Index == 0;
  return pStage->Index <= ResolvedStage(entry, campaign) + 1;
}

bool CPlayerProfile::IsStageCompleted(const CCampaignEntry* pStage) {
  if (pStage == nullptr || pStage->GetParent() == nullptr) return false;
  if (TesterMode()) return true;
  const CCampaignEntry* campaign = pStage->GetParent();
  CCampaignData* entry = EntryOf(campaign, false);
  if (entry == nullptr) return false;
  return pStage->Index <= ResolvedStage(entry, campaign);
}

int CPlayerProfile::GetReachableStageCount(const CCampaignEntry* pCampaign) {
  if (pCampaign == nullptr) return 0;
  if (TesterMode()) return pCampaign->GetStageCount();
  CCampaignData* entry = EntryOf(pCampaign, false);
  if (entry == nullptr) return pCampaign->Index == 0 ? 1 : 0;
  // The highest reachable index is the stored one plus 1, and the count is one more: a stored 2
  // gives 4, an undecided -2 gives 0.
  const LONG count = ResolvedStage(entry, pCampaign) + 2;
  return count > 0 ? static_cast<int>(count) : 0;
}

int CPlayerProfile::GetCompletedStageCount(const CCampaignEntry* pCampaign) {
  if (pCampaign == nullptr) return 0;
  if (TesterMode()) return pCampaign->GetStageCount();
  CCampaignData* entry = EntryOf(pCampaign, false);
  if (entry == nullptr) return 0;
  const LONG count = ResolvedStage(entry, pCampaign) + 1;
  return count > 0 ? static_cast<int>(count) : 0;
}

bool CPlayerProfile::IsCampaignCompleted(const CCampaignEntry* pCampaign) {
  return pCampaign != nullptr && GetCompletedStageCount(pCampaign) >= pCampaign->GetStageCount();
}

// Creates the entry if it is missing, so asking can add to the tree that is saved later.
bool CPlayerProfile::IsCampaignStarted(const CCampaignEntry* pNode) {
  if (pNode == nullptr) return false;
  if (TesterMode()) return true;
  CCampaignData* entry = EntryOf(pNode, true);
  return entry != nullptr && entry->Started;
}

void CPlayerProfile::SetCampaignStarted(const CCampaignEntry* pNode) {
  if (pNode == nullptr || TesterMode()) return;
  if (CCampaignData* entry = EntryOf(pNode, true)) entry->Started = true;
}

namespace {

// The session plays stage iStage of the campaign of that index as a
// single-player game.
bool SessionPlays(const CCampaignEntry* pCampaign, int iStage) {
  return (g_GameControl.GetFlags() & GAMECONTROL_FLAG_RUNNING) != 0 && !g_GameControl.IsMultiplayer() &&
         g_GameControl.GetCampaign() != -1 && g_GameControl.GetCampaign() == pCampaign->Index &&
         g_GameControl.GetCurrentStage() == iStage;
}

}  // namespace

// Raises the stored stage, moves a running session on to the next one, and after the campaign's
// last stage opens the campaign that follows under the same parent. Completing stage 1 again after
// stage 4 keeps 4.
void CPlayerProfile::SetStageCompleted(const CCampaignEntry* pStage) {
  if (pStage == nullptr || pStage->GetParent() == nullptr) return;
  const CCampaignEntry* campaign = pStage->GetParent();
  CCampaignData* entry = EntryOf(campaign, true);
  if (entry == nullptr) return;
  if (pStage->Index > entry->StageCompleted) entry->StageCompleted = pStage->Index;
  if (SessionPlays(campaign, pStage->Index)) m_StartParams.CampaignStageIndex = pStage->Index + 1;
  if (pStage->Index != campaign->GetStageCount() - 1 || campaign->GetParent() == nullptr) return;
  const CCampaignEntry* next = campaign->GetParent()->GetStage(campaign->Index + 1);
  if (next != nullptr && next->GetStageCount() > 0) SetStageReached(next->GetStage(0));
}

void CPlayerProfile::SetStageReached(const CCampaignEntry* pStage) {
  if (pStage == nullptr || pStage->GetParent() == nullptr) return;
  const CCampaignEntry* campaign = pStage->GetParent();
  CCampaignData* entry = EntryOf(campaign, true);
  if (entry == nullptr) return;
  // Reaching a stage means the one before it is completed. For stage 0 this turns an undecided -2
  // into -1, which opens the stage without completing it.
  if (pStage->Index - 1 > entry->StageCompleted) entry->StageCompleted = pStage->Index - 1;
  if (SessionPlays(campaign, pStage->Index - 1)) m_StartParams.CampaignStageIndex = pStage->Index;
}

namespace {

// Climbs to the root whatever the Type, unlike XxxCampaignOfNode, so campaigns under one root
// share one set of trigger data.
const CCampaignEntry* TopNode(const CCampaignEntry* pNode) {
  while (pNode != nullptr && pNode->GetParent() != nullptr) pNode = pNode->GetParent();
  return pNode;
}

}  // namespace

void CPlayerProfile::StoreTriggerData(const CCampaignEntry* pCampaign, ICampaignTriggerData* pData) {
  if (pCampaign == nullptr || pData == nullptr) return;
  CCampaignData* entry = FindCampaignData(TopNode(pCampaign)->Uuid);
  if (entry == nullptr) {
    // Making the node's entry makes the entries above it; the data goes to
    // the top node's, where LoadTriggerData looks for it.
    CCampaignData* added = AddCampaignData(pCampaign);
    entry = FindCampaignData(TopNode(pCampaign)->Uuid);
    if (entry == nullptr) entry = added;
  }
  if (entry == nullptr) return;
  CXxxDArrayBase bytes(1, "TriggerData");
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &bytes);
  pData->Serialize(stream);
  stream.Close();
  // Replaces the old bytes whole; the copy is needed because the array written to ends with this
  // call.
  entry->TriggerData.assign(bytes.GetItems(), bytes.GetItems() + bytes.GetCount());
}

// The same Serialize call reads here because the stream is in read mode. False means a null
// argument, no entry, or bytes that ran out, in which case the object may already be partly
// filled.
bool CPlayerProfile::LoadTriggerData(const CCampaignEntry* pCampaign, ICampaignTriggerData* pData) {
  if (pCampaign == nullptr || pData == nullptr) return false;
  CCampaignData* entry = FindCampaignData(TopNode(pCampaign)->Uuid);
  if (entry == nullptr) return false;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(entry->TriggerData.size()), entry->TriggerData.data());
  try {
    pData->Serialize(stream);
  } catch (CXxxException&) {
    // Fewer bytes than the object reads (an empty or dropped buffer).
    stream.Close();
    return false;
  }
  stream.Close();
  return true;
}

void CPlayerProfile::SerializeCampaignData(IPropertyArchive& archive, const CCampaignDataArray* pArray) const {
  WriteEntries(archive, pArray != nullptr ? *pArray : m_CampaignData);
}

// Reads one block and appends its entry; entries already in the array are kept, so a caller
// wanting a fresh tree must empty it first.
void CPlayerProfile::ReadCampaignData(IPropertyArchive& archive, CCampaignDataArray* pArray) {
  ReadEntryBlock(*this, archive, pArray != nullptr ? *pArray : m_CampaignData, 0);
}
