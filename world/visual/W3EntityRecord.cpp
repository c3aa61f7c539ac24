// The saved record of a visual entity in "W3EntityControl.bin": one routine
// writes and reads it field by field, raw little-endian, by the stream's
// mode. Counts are checked against the bytes left before anything is
// allocated.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityDummy.h"
#include "world/visual/W3EntityIdMap.h"
#include "world/visual/W3ObjectUses.h"

namespace {

// Bytes of a view record without cells and with an absent type.
constexpr DWORD kW3rMinViewBytes = 149;
constexpr DWORD kW3rMapPosBytes = 26;
// Location code of an object without a resource location.
constexpr BYTE kW3rNoLocation = 4;
constexpr BYTE kW3rOtherLocation = 255;

template <class T>
void W3rField(CXxxMemStream& stream, T& value) {
  if (stream.IsSaving()) {
    stream.Write(&value, sizeof(T));
  } else {
    stream.Read(&value, sizeof(T));
  }
}

void W3rVec(CXxxMemStream& stream, Vec3& v) {
  W3rField(stream, v.x);
  W3rField(stream, v.y);
  W3rField(stream, v.z);
}

// A count that must leave room for count x itemBytes more bytes.
DWORD W3rCount(CXxxMemStream& stream, DWORD count, DWORD itemBytes) {
  W3rField(stream, count);
  if (stream.IsLoading() && static_cast<ULONGLONG>(count) * itemBytes > stream.GetRemaining()) {
    throw CXxxException(XXX_E_STREAMREAD);
  }
  return count;
}

// 8 bytes: an id whose server record is gone is written as zeros; a
// read id with a slot is mapped through the load remap table.
void W3rEntityId(CXxxMemStream& stream, EntityId& id) {
  BYTE raw[8] = {};
  if (stream.IsSaving()) {
    if (id.IsValid()) {
      raw[0] = static_cast<BYTE>(id.kind);
      std::memcpy(raw + 2, &id.wId, 2);
      std::memcpy(raw + 4, &id.uqId, 4);
    }
    stream.Write(raw, 8);
    return;
  }
  stream.Read(raw, 8);
  id.kind = static_cast<signed char>(raw[0]);
  std::memcpy(&id.wId, raw + 2, 2);
  std::memcpy(&id.uqId, raw + 4, 4);
  if (id.wId != 0) RemapEntityId(g_pLoadRemap, &id);
}

// 26 bytes: the map id (8, as it stands), the cell (6) and the float
// position (12).
void W3rMapPos(CXxxMemStream& stream, MapPos& pos) {
  BYTE raw[8] = {};
  if (stream.IsSaving()) {
    raw[0] = static_cast<BYTE>(pos.eidMap.kind);
    std::memcpy(raw + 2, &pos.eidMap.wId, 2);
    std::memcpy(raw + 4, &pos.eidMap.uqId, 4);
    stream.Write(raw, 8);
  } else {
    stream.Read(raw, 8);
    pos.eidMap.kind = static_cast<signed char>(raw[0]);
    std::memcpy(&pos.eidMap.wId, raw + 2, 2);
    std::memcpy(&pos.eidMap.uqId, raw + 4, 4);
    if (pos.eidMap.wId != 0) RemapEntityId(g_pLoadRemap, &pos.eidMap);
  }
  W3rField(stream, pos.sp.x);
  W3rField(stream, pos.sp.y);
  W3rField(stream, pos.sp.level);
  W3rVec(stream, pos.fp);
}

// The location code of a resource source: 0 to 3 for the fixed
// locations, 4 for none, 255 for any other.
BYTE W3rLocationCode(const CResourceSource* source) {
  if (source == nullptr) return kW3rNoLocation;
  for (BYTE i = 0; i < 4; ++i) {
    if (g_W3ObjectSource.apLocations[i] == source) return i;
  }
  return kW3rOtherLocation;
}

CResourceSource* W3rLocation(BYTE code) { return code < 4 ? g_W3ObjectSource.apLocations[code] : nullptr; }

// The object of a name; counted says that the object manager counted a use
// of it for the caller (a test loader's objects are its own).
CW3Object* W3rLoadObject(const char* name, BYTE first, DWORD loadFlags, BYTE second, bool* counted) {
  *counted = false;
  if (g_W3ObjectSource.pfnLoad != nullptr) return g_W3ObjectSource.pfnLoad(name, first, loadFlags, second);
  if (g_W3ObjectSource.pDevice == nullptr) return nullptr;
  CW3Object* object = nullptr;
  const DWORD result = g_W3ObjectSource.pDevice->LoadObject(&object, W3rLocation(first), name, (loadFlags & 1) != 0, 0,
                                                           false, W3rLocation(second));
  if (XxxFailed(result)) return nullptr;
  *counted = object != nullptr;
  return object;
}

// A name from a save is loaded only when it is a plain relative name the
// game data knows: no "..", no drive letter, no leading separator.
bool W3rLoadableName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  if (g_W3ObjectSource.pfnKnownName != nullptr) return g_W3ObjectSource.pfnKnownName(name.c_str());
  for (int i = 1; i <= g_GameData.m_ObjectPaths.GetCount(); ++i) {
    if (name == g_GameData.GetObjectPath(i)) return true;
  }
  return false;
}

// 14 bytes: name index in the string table, animation index, two location
// codes and the load flags. Reading loads the object by name from its
// first location, then from each fixed location with location 1 as the
// second; when every try fails the reference stays empty. A name index
// outside the table is refused. The use of a loaded object goes to the
// holder's uses.
void W3rAnimRef(CXxxMemStream& stream, CW3ObjectInstance*& anim, W3StringTable& strings, W3ObjectUses& uses) {
  LONG nameIndex = -1;
  LONG animIndex = -1;
  BYTE first = kW3rNoLocation;
  BYTE second = kW3rNoLocation;
  DWORD loadFlags = 0;
  if (stream.IsSaving() && anim != nullptr && anim->pObject != nullptr) {
    const char* name = anim->pObject->GetName();
    nameIndex = strings.GetOrAddIndex(name != nullptr ? name : "");
    animIndex = anim->lUserValue;
    first = W3rLocationCode(anim->pObject->GetMainProvider());
    second = W3rLocationCode(anim->pObject->GetFallbackProvider());
    loadFlags = anim->pObject->GetLoadTextures() ? 1 : 0;
  }
  W3rField(stream, nameIndex);
  W3rField(stream, animIndex);
  W3rField(stream, first);
  W3rField(stream, second);
  W3rField(stream, loadFlags);
  if (!stream.IsLoading()) return;
  anim = nullptr;
  if (nameIndex >= 0 && strings.GetAt(nameIndex) == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  if (nameIndex < 0 || animIndex < 0 || first == kW3rOtherLocation) return;
  const std::string& name = *strings.GetAt(nameIndex);
  if (!W3rLoadableName(name)) return;
  bool counted = false;
  CW3Object* object = W3rLoadObject(name.c_str(), first, loadFlags, second, &counted);
  for (BYTE location = 0; object == nullptr && location < 4; ++location) {
    object = W3rLoadObject(name.c_str(), location, loadFlags, 1, &counted);
  }
  if (object == nullptr) return;
  anim = object->AddInstance();
  if (counted) {
    // Kept while the holder lives; given back at once when the object
    // cannot make an instance.
    if (anim != nullptr) {
      uses.Adopt(object);
    } else {
      object->Release();
    }
  }
  if (anim != nullptr) anim->lUserValue = animIndex;
}

void W3rTypeRef(CXxxMemStream& stream, const SEntityType*& type) {
  BYTE present = 0;
  DWORD index = 0;
  DWORD owner = 0;
  if (stream.IsSaving()) present = type != nullptr && LocateEntityType(type, &index, &owner) ? 1 : 0;
  W3rField(stream, present);
  if (present == 0) {
    if (stream.IsLoading()) type = nullptr;
    return;
  }
  if (present != 1) throw CXxxException(XXX_E_BADFORMAT);
  W3rField(stream, index);
  W3rField(stream, owner);
  if (stream.IsLoading()) {
    if (index > 0xFFFF) throw CXxxException(XXX_E_BADFORMAT);
    type = owner > 14 ? GetEntityType(static_cast<int>(index)) : GetPlayerEntityType(static_cast<int>(index), static_cast<int>(owner));
    if (type == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  }
}

void W3rTimes(CXxxMemStream& stream, std::vector<DWORD>& times) {
  const DWORD k = W3rCount(stream, static_cast<DWORD>(times.size()), 4);
  if (stream.IsLoading() && k > 0 && k != times.size()) times.resize(k);
  for (DWORD i = 0; i < k; ++i) W3rField(stream, times[i]);
}

void W3rView(CXxxMemStream& stream, SW3EntityView& v, W3StringTable& strings, W3ObjectUses& uses) {
  W3rMapPos(stream, v.Pos);
  W3rField(stream, v.Vis);
  W3rField(stream, v.fFog);
  W3rField(stream, v.fFogLight);
  W3rField(stream, v.SeenTime);
  W3rField(stream, v.Owner);
  W3rField(stream, v.Layer);
  const DWORD cells = W3rCount(stream, static_cast<DWORD>(v.Cells.size()), kW3rMapPosBytes);
  if (stream.IsLoading()) v.Cells.assign(cells, SW3ViewCell{});
  for (DWORD i = 0; i < cells; ++i) W3rMapPos(stream, v.Cells[i].pos);
  W3rField(stream, v.bVisible);
  W3rField(stream, v.bSeen);
  W3rField(stream, v.bSeenDead);
  W3rField(stream, v.bGone);
  W3rField(stream, v.DrawFlags);
  W3rField(stream, v.Layer2);
  W3rAnimRef(stream, v.pAnim, strings, uses);
  W3rField(stream, v.fAnimPos);
  W3rField(stream, v.LastUpdate);
  W3rField(stream, v.Colour);
  W3rField(stream, v.fShade);
  W3rField(stream, v.fAlpha);
  W3rField(stream, v.fInvisible);
  W3rField(stream, v.VisualFlags);
  W3rField(stream, v.OwnerSeen);
  W3rField(stream, v.Age);
  W3rField(stream, v.DamageStageShown);
  W3rField(stream, v.DecayPhase);
  W3rField(stream, v.DeathTimeSeen);
  for (float& c : v.PulseColour) W3rField(stream, c);
  W3rField(stream, v.fHealth);
  W3rField(stream, v.OwnerSeen);
  W3rTypeRef(stream, v.pType);
  W3rField(stream, v.FrameStamp);
  W3rField(stream, v.BlendStart);
  W3rAnimRef(stream, v.pPrevAnim, strings, uses);
  W3rField(stream, v.fPrevAnimPos);
  W3rField(stream, v.fBlend);
}

}  // namespace

SW3ObjectSource g_W3ObjectSource;

void CW3EntityDummy::Serialize(CXxxMemStream& stream, W3StringTable& strings) {
  W3rField(stream, Flags);
  W3rField(stream, StartTime);
  for (auto& row : Local.m) {
    for (float& f : row) W3rField(stream, f);
  }
  if (stream.IsLoading()) Uses.ReleaseAll();
  W3rAnimRef(stream, pObject, strings, Uses);
  W3rField(stream, StopTime);
  W3rField(stream, Fade);
  W3rField(stream, TriggerUid);
  W3rField(stream, TriggerFlags);
  W3rField(stream, Stage);
  const DWORD n = W3rCount(stream, static_cast<DWORD>(States.size()), kW3AttStateBytes);
  if (stream.IsLoading()) States.assign(n, SW3AttachmentState{});
  for (SW3AttachmentState& state : States) {
    W3rField(stream, state.StopElapsed);
    W3rField(stream, state.Flags);
    W3rField(stream, state.Elapsed);
    W3rField(stream, state.fPos);
  }
  W3rField(stream, fSpeed);
  W3rField(stream, ViewMask);
  if (stream.IsLoading()) {
    // The trigger's definition, value and target and the type are not
    // saved.
    pTriggerDef = nullptr;
    pType = nullptr;
    fTriggerValue = 0.0f;
    TargetId = EntityId();
    if (States.empty()) States.resize(1);
    pState = &States.back();
  }
}

void CW3Entity::Serialize(CXxxMemStream& stream, W3StringTable& strings) {
  W3rEntityId(stream, m_Id);
  W3rField(stream, m_Flags);
  W3rField(stream, m_DeathTime);
  W3rField(stream, m_CorpseTime);
  const DWORD n = W3rCount(stream, static_cast<DWORD>(m_Views.size()), kW3rMinViewBytes);
  if (stream.IsLoading()) {
    if (n == 0) throw CXxxException(XXX_E_BADFORMAT);
    m_Views.assign(n, SW3EntityView{});
    m_ObjectUses.ReleaseAll();
  }
  W3rEntityId(stream, m_MapId);
  W3rVec(stream, m_Pos);
  W3rField(stream, m_fRadius);
  W3rField(stream, m_fYaw);
  W3rVec(stream, m_Centre);
  W3rVec(stream, m_Dir);
  W3rVec(stream, m_Scale);
  W3rVec(stream, m_Up);
  for (auto& row : m_World.m) {
    for (float& f : row) W3rField(stream, f);
  }
  for (SW3EntityView& view : m_Views) W3rView(stream, view, strings, m_ObjectUses);
  W3rField(stream, m_ViewPlayer);
  W3rField(stream, m_ViewIndex);
  if (stream.IsLoading()) m_pView = GetView(m_ViewIndex);
  const DWORD attachments = W3rCount(stream, static_cast<DWORD>(m_Attachments.count), kW3AttRecordBytes);
  if (stream.IsSaving()) {
    for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) static_cast<CW3EntityDummy*>(e)->Serialize(stream, strings);
  } else {
    m_Attachments.DeleteAll();
    for (DWORD i = 0; i < attachments; ++i) {
      CW3EntityDummy* d = XxxNewStruct<CW3EntityDummy>(0);
      m_Attachments.AddTail(d);
      d->Serialize(stream, strings);
    }
    SelectAttachmentViews();
  }
  W3rField(stream, m_iBlinkCount);
  W3rField(stream, m_BlinkStart);
  W3rField(stream, m_bSpare);
  W3rField(stream, m_Colour);
  W3rTimes(stream, m_PhaseTimes);
  W3rTimes(stream, m_BuildTimes);
  W3rField(stream, m_ProduceTime);
  W3rField(stream, m_bProduceEnded);
  W3rField(stream, m_NamedAnimStart);
  const DWORD nameLength = W3rCount(stream, static_cast<DWORD>(m_NamedAnim.size()), 1);
  if (stream.IsSaving()) {
    stream.Write(m_NamedAnim.data(), nameLength);
  } else {
    m_NamedAnim.assign(reinterpret_cast<const char*>(stream.ReadPointer(nameLength)), nameLength);
  }
  W3rField(stream, m_TypeFlags);
  W3rField(stream, m_BoreTime);
  W3rField(stream, m_bAnimEffects);
  W3rField(stream, m_iPulseUid);
  for (float& c : m_PulseColour) W3rField(stream, c);
  W3rField(stream, m_SelectedBy);
  W3rField(stream, m_iDamageStage);
  // The saving program's address means nothing to a reader (and the file
  // goes to peers): 0 is written, and what is read is not taken.
  DWORD self = 0;
  W3rField(stream, self);
  if (stream.IsLoading()) m_Self = this;
  W3rField(stream, m_nUpgradePhases);
}
