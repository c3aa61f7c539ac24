/*
 * Stores a sound description in two forms and compares it with its template. The keyed form
 * carries the record's own values, while the chunk form holds little more than what differs from
 * GetTemplate(), so ReadChanges relies on the object already having the template's values. In both
 * forms the sound count comes before the item blocks, because the readers create empty items on
 * the count and then fill them in order. IsModified, WriteChanges and ResetToTemplate cover the
 * same fields, and one added to any of them belongs in the others and in IsFieldModified too.
 */
#include "gamedata/sounds/SoundDesc.h"

#include <cstring>

#include "files/ChunkArchive.h"
#include "files/PropertyArchive.h"
#include "platform/win32/Win32Time.h"

namespace {

// Keyed and chunk identifiers of the record's fields.
enum : DWORD {
  // These values are the stored format, so changing one makes existing data unreadable. An item's
  // identifiers count only inside its block, which is why kIdItemFile and kIdUniqueId can both be
  // 1000. Zero cannot be used, as the read loops take it for the end.
  kIdUniqueId = 1000,
  kIdName = 3000,
  kIdVolume = 6500,
  kIdNumSounds = 7000,
  kIdSound = 8000,
  kIdGroup = 90,
  kIdLoop = 110,
  kIdLoopDependOnTime = 120,
  kIdMinDistance = 130,
  kIdMaxDistance = 140,
  kIdCutoffDistance = 145,
  kIdMuteAtMaxDistance = 150,
  kIdFadeIn = 160,
  kIdFadeOut = 170,
  kIdChannelType = 180,
  kIdItemUniqueId = 10,
  kIdItemFile = 1000,
};

// The length of the "cs\" that begins the name of a custom scenario sound.
constexpr int kCustomSoundPrefix = 3;

template <class T>
T ReadChunkValue(CChunkArchive& archive) {
  // Starts at zero, so any bytes the read does not fill stay 0.
  T value{};
  archive.ReadDataTo(&value, sizeof(value));
  return value;
}

bool ReadChunkBool(CChunkArchive& archive) { return ReadChunkValue<BYTE>(archive) != 0; }

// The chunk's size is that of T, so the type must match the one ReadChanges passes to
// ReadChunkValue for the same identifier.
template <class T>
void WriteChunkValue(CChunkArchive& archive, DWORD dwId, T value) {
  archive.WriteChunk(dwId, &value, sizeof(value));
}

void WriteChunkBool(CChunkArchive& archive, DWORD dwId, bool value) {
  WriteChunkValue<BYTE>(archive, dwId, value ? 1 : 0);
}

}  // namespace

// GetTickCount gives milliseconds since the system started, so this is seconds of uptime and not a
// calendar time. The counter wraps after about 49.7 days.
SoundDesc::SoundDesc() : dwCreationTime(GetTickCount() / 1000) {}

const SoundDesc& SoundDesc::GetStaticDefault() {
  // Built on the first call and shared by all later ones.
  static const SoundDesc s_Default;
  return s_Default;
}

// Inserts n copies of item before iPosition, which is clamped to the list: with sounds A, B,
// position 1 and n = 2 the result is A, X, X, B. A position of 9 would append and -3 would insert
// at the front.
void SoundDesc::InsertSounds(int iPosition, const SSoundItem& item, int n) {
  if (n <= 0) return;
  if (iPosition < 0) iPosition = 0;
  if (iPosition > sounds.GetCount()) iPosition = sounds.GetCount();
  // The new list is built aside and swapped in last, so item may itself be an element of sounds.
  CSoundItemArray fresh;
  fresh.Reserve(sounds.GetCount() + n);
  for (int i = 0; i < iPosition; ++i) fresh.Add(sounds[i]);
  for (int i = 0; i < n; ++i) fresh.Add(item);
  for (int i = iPosition; i < sounds.GetCount(); ++i) fresh.Add(sounds[i]);
  sounds.Swap(fresh);
}

int SoundDesc::IndexOfSound(const SSoundItem* pItem) const {
  for (int i = 0; i < sounds.GetCount(); ++i) {
    // Compares addresses, not contents: a copy of an item gives -1, as does null.
    if (&sounds[i] == pItem) return i;
  }
  return -1;
}

// Fields may come in any order, except that the count must precede the item blocks. A field that
// is absent keeps its present value.
void SoundDesc::ReadKeyed(IPropertyArchive* pArchive) {
  int filled = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case kIdUniqueId: dwUniqueId = pArchive->ReadUInt32(); break;
      case kIdName: pArchive->ReadString(pszName); break;
      case kIdVolume: fVolume = pArchive->ReadFloat(); break;
      case kIdNumSounds: {
        int n = pArchive->ReadUInt16();
        // Into an empty list at its end, otherwise at its front: both are index 0.
        InsertSounds(0, SSoundItem(), n);
        break;
      }
      case kIdSound:
        // Blocks beyond the items there are have nothing to fill.
        if (filled < sounds.GetCount()) {
          // With a count of 3 and only two blocks, the third item stays as the count created it.
          // The inner loop runs to the block's own 0, which leaves the archive at the next field
          // of the record.
          SSoundItem& item = sounds[filled++];
          for (DWORD sub = pArchive->ReadNextId(); sub != 0; sub = pArchive->ReadNextId()) {
            if (sub == kIdItemUniqueId) item.dwUniqueId = pArchive->ReadUInt32();
            else if (sub == kIdItemFile) pArchive->ReadString(item.iSoundIndex);
            else pArchive->Skip();
          }
        } else {
          pArchive->Skip();
        }
        break;
      case kIdGroup: pArchive->ReadString(pszGroup); break;
      case kIdLoop: bLoop = pArchive->ReadBool(); break;
      case kIdLoopDependOnTime: bLoopDependOnTime = pArchive->ReadBool(); break;
      case kIdMinDistance: fMinDistance = pArchive->ReadFloat(); break;
      case kIdMaxDistance: fMaxDistance = pArchive->ReadFloat(); break;
      case kIdCutoffDistance: fCutoffDistance = pArchive->ReadFloat(); break;
      case kIdMuteAtMaxDistance: bMuteAtMaxDistance = pArchive->ReadBool(); break;
      case kIdFadeIn: dwFadeIn = pArchive->ReadUInt32(); break;
      case kIdFadeOut: dwFadeOut = pArchive->ReadUInt32(); break;
      case kIdChannelType: ChannelType = pArchive->ReadUInt32(); break;
      // An unknown field has to be skipped, or its value would be read as the next identifier.
      default: pArchive->Skip(); break;
    }
  }
}

void SoundDesc::WriteKeyed(IPropertyArchive* pArchive) {
  // Changes the object itself and not just the output, so this method is not const. An always
  // looping sound has both flags set from here on.
  if (ChannelType == SOUND_CHANNEL_ALWAYS_LOOPING) {
    bLoop = true;
    bLoopDependOnTime = true;
  }
  pArchive->WriteUInt32(kIdUniqueId, "dwUniqueId", dwUniqueId);
  pArchive->WriteString(kIdName, "pszName", pszName);
  pArchive->WriteFloat(kIdVolume, "fVolume", fVolume);
  // The count field is 16 bits wide: items beyond it are not written.
  const int n = sounds.GetCount() < 0xFFFF ? sounds.GetCount() : 0xFFFF;
  pArchive->WriteUInt16(kIdNumSounds, "wNumSounds", static_cast<WORD>(n));
  for (int i = 0; i < n; ++i) {
    pArchive->BeginBlock(kIdSound, "SoundDesc");
    pArchive->WriteUInt32(kIdItemUniqueId, "dwUniqueId", sounds[i].dwUniqueId);
    // An empty file name or group is left out, and a reader then keeps the value it has.
    if (sounds[i].iSoundIndex.GetLength() > 0) pArchive->WriteString(kIdItemFile, "iSoundIndex", sounds[i].iSoundIndex);
    pArchive->EndBlock();
  }
  if (pszGroup.GetLength() > 0) pArchive->WriteString(kIdGroup, "pszGroup", pszGroup);
  pArchive->WriteBool(kIdLoop, "bLoop", bLoop);
  pArchive->WriteBool(kIdLoopDependOnTime, "bLoopDependOnTime", bLoopDependOnTime);
  pArchive->WriteFloat(kIdMinDistance, "fMinDistance", fMinDistance);
  pArchive->WriteFloat(kIdMaxDistance, "fMaxDistance", fMaxDistance);
  pArchive->WriteFloat(kIdCutoffDistance, "fCutoffDistance", fCutoffDistance);
  pArchive->WriteBool(kIdMuteAtMaxDistance, "bMuteAtMaxDistance", bMuteAtMaxDistance);
  pArchive->WriteUInt32(kIdFadeIn, "dwFadeIn", dwFadeIn);
  pArchive->WriteUInt32(kIdFadeOut, "dwFadeOut", dwFadeOut);
  pArchive->WriteUInt32(kIdChannelType, "ChannelType", ChannelType);
}

bool SoundDesc::AreSoundsModified() const {
  const SoundDesc& base = GetTemplate();
  if (sounds.GetCount() != base.sounds.GetCount()) return true;
  for (int i = 0; i < sounds.GetCount(); ++i) {
    // Compares by position, so a new order counts as a change: ids 5, 9 against 9, 5 differ.
    if (sounds[i].dwUniqueId != base.sounds[i].dwUniqueId) return true;
  }
  return false;
}

// Takes the member's name as text, matched by exact case. Null and names not listed here, such as
// "pszName", give false.
bool SoundDesc::IsFieldModified(const char* pszField) const {
  const SoundDesc& base = GetTemplate();
  if (pszField == nullptr) return false;
  if (std::strcmp(pszField, "fVolume") == 0) return fVolume != base.fVolume;
  if (std::strcmp(pszField, "dwFadeIn") == 0) return dwFadeIn != base.dwFadeIn;
  if (std::strcmp(pszField, "dwFadeOut") == 0) return dwFadeOut != base.dwFadeOut;
  if (std::strcmp(pszField, "bLoop") == 0) return bLoop != base.bLoop;
  if (std::strcmp(pszField, "bLoopDependOnTime") == 0) return bLoopDependOnTime != base.bLoopDependOnTime;
  if (std::strcmp(pszField, "ChannelType") == 0) return ChannelType != base.ChannelType;
  if (std::strcmp(pszField, "fMinDistance") == 0) return fMinDistance != base.fMinDistance;
  if (std::strcmp(pszField, "fMaxDistance") == 0) return fMaxDistance != base.fMaxDistance;
  if (std::strcmp(pszField, "fCutoffDistance") == 0) return fCutoffDistance != base.fCutoffDistance;
  if (std::strcmp(pszField, "bMuteAtMaxDistance") == 0) return bMuteAtMaxDistance != base.bMuteAtMaxDistance;
  if (std::strcmp(pszField, "sounds") == 0) return AreSoundsModified();
  return false;
}

bool SoundDesc::IsModified() const {
  // The fields IsFieldModified knows, compared directly: the sound editor
  // asks this of every sound it lists.
  const SoundDesc& base = GetTemplate();
  return fVolume != base.fVolume || dwFadeIn != base.dwFadeIn || dwFadeOut != base.dwFadeOut ||
         bLoop != base.bLoop || bLoopDependOnTime != base.bLoopDependOnTime || ChannelType != base.ChannelType ||
         fMinDistance != base.fMinDistance || fMaxDistance != base.fMaxDistance ||
         fCutoffDistance != base.fCutoffDistance || bMuteAtMaxDistance != base.bMuteAtMaxDistance ||
         AreSoundsModified();
}

// Writes nothing for a field that equals the template's.
void SoundDesc::WriteChanges(CChunkArchive& archive) const {
  const SoundDesc& base = GetTemplate();
  // The + 1 stores the terminator as well, as for the item's file name further down.
  if (bMadeInScenario) archive.WriteChunk(kIdName, pszName.GetText(), static_cast<DWORD>(pszName.GetLength()) + 1);
  if (fVolume != base.fVolume) WriteChunkValue(archive, kIdVolume, fVolume);
  // The list is written whole once any item differs, since ReadChanges replaces it whole. If all
  // of a template's sounds were removed, a count of 0 is written with no blocks.
  if (AreSoundsModified()) {
    // Capped because the count is stored in 16 bits: 65536 would be cast to 0.
    const int n = sounds.GetCount() < 0xFFFF ? sounds.GetCount() : 0xFFFF;
    WriteChunkValue<WORD>(archive, kIdNumSounds, static_cast<WORD>(n));
    for (int i = 0; i < n; ++i) {
      archive.BeginBlock(kIdSound);
      // An item with an id is stored by the id alone, and ReadChanges gets its file and display
      // name through pfnFind. An item with id 0 has only its file name to be known by.
      if (sounds[i].dwUniqueId != 0) {
        WriteChunkValue(archive, kIdItemUniqueId, sounds[i].dwUniqueId);
      } else {
        archive.WriteChunk(kIdItemFile, sounds[i].iSoundIndex.GetText(),
                           static_cast<DWORD>(sounds[i].iSoundIndex.GetLength()) + 1);
      }
      archive.EndBlock();
    }
  }
  if (bLoop != base.bLoop) WriteChunkBool(archive, kIdLoop, bLoop);
  if (bLoopDependOnTime != base.bLoopDependOnTime) WriteChunkBool(archive, kIdLoopDependOnTime, bLoopDependOnTime);
  if (fMinDistance != base.fMinDistance) WriteChunkValue(archive, kIdMinDistance, fMinDistance);
  if (fMaxDistance != base.fMaxDistance) WriteChunkValue(archive, kIdMaxDistance, fMaxDistance);
  if (fCutoffDistance != base.fCutoffDistance) WriteChunkValue(archive, kIdCutoffDistance, fCutoffDistance);
  if (bMuteAtMaxDistance != base.bMuteAtMaxDistance) WriteChunkBool(archive, kIdMuteAtMaxDistance, bMuteAtMaxDistance);
  if (dwFadeIn != base.dwFadeIn) WriteChunkValue(archive, kIdFadeIn, dwFadeIn);
  if (dwFadeOut != base.dwFadeOut) WriteChunkValue(archive, kIdFadeOut, dwFadeOut);
  if (ChannelType != base.ChannelType) WriteChunkValue(archive, kIdChannelType, ChannelType);
}

// Applies the chunks over the present values. pfnFind may be null, and an id that it does not
// find, or cannot be asked for, leaves the item as it was created; pFindContext is only passed
// through to it.
void SoundDesc::ReadChanges(CChunkArchive& archive, PFN_FindSoundSample pfnFind, void* pFindContext) {
  int filled = 0;
  for (DWORD id = archive.ReadChunkHeader(nullptr); id != 0; id = archive.ReadChunkHeader(nullptr)) {
    switch (id) {
      case kIdName: archive.ReadString(pszName); break;
      case kIdVolume: fVolume = ReadChunkValue<float>(archive); break;
      case kIdNumSounds: {
        const int n = ReadChunkValue<WORD>(archive);
        // Unlike ReadKeyed, which inserts into the list, a count here replaces it, so the
        // template's sounds do not remain among the changed ones. Filling restarts at item 0.
        RemoveAllSounds();
        InsertSounds(0, SSoundItem(), n);
        filled = 0;
        break;
      }
      case kIdSound:
        if (filled < sounds.GetCount()) {
          SSoundItem& item = sounds[filled++];
          for (DWORD sub = archive.ReadChunkHeader(nullptr); sub != 0; sub = archive.ReadChunkHeader(nullptr)) {
            if (sub == kIdItemUniqueId) {
              const DWORD dwSample = ReadChunkValue<DWORD>(archive);
              const SSoundItem* pSample = pfnFind != nullptr ? pfnFind(pFindContext, dwSample) : nullptr;
              if (pSample != nullptr) {
                item.dwUniqueId = pSample->dwUniqueId;
                item.iSoundIndex = pSample->iSoundIndex;
                item.strDisplayName = pSample->strDisplayName;
              }
            } else if (sub == kIdItemFile) {
              archive.ReadString(item.iSoundIndex);
              const int length = item.iSoundIndex.GetLength();
              // Drops the "cs\" from the shown name: "cs\horn.ogg" becomes "horn.ogg". A name of
              // three characters or fewer gives an empty display name.
              item.strDisplayName = length > kCustomSoundPrefix ? item.iSoundIndex.GetText() + kCustomSoundPrefix : "";
            } else {
              archive.SkipChunk();
            }
          }
        } else {
          // Skips the whole block, so its inner identifiers are not taken for fields of the
          // record.
          archive.SkipChunk();
        }
        break;
      case kIdLoop: bLoop = ReadChunkBool(archive); break;
      case kIdLoopDependOnTime: bLoopDependOnTime = ReadChunkBool(archive); break;
      case kIdMinDistance: fMinDistance = ReadChunkValue<float>(archive); break;
      case kIdMaxDistance: fMaxDistance = ReadChunkValue<float>(archive); break;
      case kIdCutoffDistance: fCutoffDistance = ReadChunkValue<float>(archive); break;
      case kIdMuteAtMaxDistance: bMuteAtMaxDistance = ReadChunkBool(archive); break;
      case kIdFadeIn: dwFadeIn = ReadChunkValue<DWORD>(archive); break;
      case kIdFadeOut: dwFadeOut = ReadChunkValue<DWORD>(archive); break;
      case kIdChannelType: ChannelType = ReadChunkValue<DWORD>(archive); break;
      default: archive.SkipChunk(); break;
    }
  }
}

void SoundDesc::ResetToTemplate() {
  const SoundDesc& base = GetTemplate();
  // A description that is its own template has nothing to restore, and stopping here avoids
  // assigning the list to itself.
  if (&base == this) return;
  // Name, group, unique id and creation time are not touched: they identify the description and
  // are not compared with the template.
  sounds.Assign(base.sounds);
  fVolume = base.fVolume;
  dwFadeIn = base.dwFadeIn;
  dwFadeOut = base.dwFadeOut;
  bLoop = base.bLoop;
  bLoopDependOnTime = base.bLoopDependOnTime;
  ChannelType = base.ChannelType;
  fMinDistance = base.fMinDistance;
  fMaxDistance = base.fMaxDistance;
  fCutoffDistance = base.fCutoffDistance;
  bMuteAtMaxDistance = base.bMuteAtMaxDistance;
}

// Channel types 0, 1 and 7 are not positional; every other value is, including ones above 7.
bool SoundDesc::IsPositional(DWORD dwChannelType) {
  return dwChannelType != 0 && dwChannelType != 1 && dwChannelType != 7;
}

// Puts fixed distances in place of whatever a non-positional sound had; a positional one keeps its
// own. The channel type is returned unchanged in both cases.
DWORD SoundDesc::ApplyChannelDefaults() {
  if (!IsPositional(ChannelType)) {
    fMinDistance = 1400.0f;
    fMaxDistance = 10000.0f;
    fCutoffDistance = 2000.0f;
    bMuteAtMaxDistance = false;
  }
  return ChannelType;
}

// Group "Units" and name "Hit" with two sounds give "Units\Hit 1" and "Units\Hit 2". A single
// sound gets no number, and without a group the name stands alone. Overwrites the display names
// that ReadChanges has set.
void SoundDesc::BuildDisplayNames() {
  CXxxString base;
  if (pszGroup.GetLength() > 0) {
    base = pszGroup;
    base.Append("\\", 1);
  }
  base.Append(pszName.GetText(), pszName.GetLength());
  const bool bNumbered = sounds.GetCount() > 1;
  for (int i = 0; i < sounds.GetCount(); ++i) {
    CXxxString name(base);
    if (bNumbered) {
      name.Append(" ", 1);
      // Numbers shown start at 1, while the list's index starts at 0.
      name.AppendInt(i + 1);
    }
    sounds[i].strDisplayName = name;
  }
}
