// The saved entry of the visual entities, "W3EntityControl.bin": read by
// the control's Init as a loaded game does (no entity table: records of the
// mobile list are dropped, the remembered and dying ones kept), then saved
// again and the game ended. Whatever the bytes, the read ends in the
// control's state or in a result code. The objects that the records name
// load through a recording device's object manager from a folder holding
// "unit.gobj"; the game's end gives every one back.
#include <cstring>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "files/FileMemory.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/resources/ResourceSource.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"

namespace {

// A folder of one object file, "unit.gobj" (a model without meshes); its
// bytes are handed out again once nobody reads them, as the resource root
// does.
class CVisualEntityControlFuzzFolder : public CResourceSource {
 public:
  CVisualEntityControlFuzzFolder() {
    W3WriteGobj(CW3ModelData{}, CW3AnimSet{}, &m_Bytes);
  }
  bool Exists(const char* name) override { return name != nullptr && std::strcmp(name, "unit.gobj") == 0; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    if (m_Entry.references <= 0) {
      XxxFileFree(m_Entry.data);
      m_Entry.data = static_cast<BYTE*>(XxxFileAlloc(m_Bytes.size(), "fuzz object file"));
      std::memcpy(m_Entry.data, m_Bytes.data(), m_Bytes.size());
      m_Entry.size = static_cast<int>(m_Bytes.size());
      m_Entry.bHasEntry = true;
    }
    ++m_Entry.references;
    return &m_Entry;
  }

 private:
  std::vector<BYTE> m_Bytes;
  SResourceData m_Entry;
};

bool VisualEntityControlFuzzKnown(const char* name) { return std::strcmp(name, "unit.gobj") == 0; }

// The object source of the reads: the device and the folder as the game
// data's first location.
void VisualEntityControlFuzzSource() {
  static CW3Device* device = FuzzCreateRecordingDevice();
  static CVisualEntityControlFuzzFolder* folder = new CVisualEntityControlFuzzFolder;
  g_W3ObjectSource = SW3ObjectSource();
  g_W3ObjectSource.pDevice = device;
  g_W3ObjectSource.apLocations[0] = folder;
  g_W3ObjectSource.pfnKnownName = &VisualEntityControlFuzzKnown;
}

bool VisualEntityControlFuzzRead(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  VisualEntityControlFuzzSource();
  bool read = false;
  try {
    g_W3EntityControl.Init(nullptr, &reader);
    read = true;
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    g_W3EntityControl.Serialize(writer);
  } catch (CXxxCException&) {
    read = false;
  }
  g_W3EntityControl.EndGame();
  g_W3ObjectSource = SW3ObjectSource();
  return read;
}

// A visual entity made in code, without a server entity.
CW3Entity* VisualEntityControlFuzzEntity(int views, WORD flags) {
  CW3Entity* visual = XxxNewStruct<CW3Entity>(0);
  visual->m_Flags = flags;
  visual->m_Views.resize(static_cast<std::size_t>(views));
  for (std::size_t i = 0; i < visual->m_Views.size(); ++i) {
    SW3EntityView& view = visual->m_Views[i];
    view.Vis = static_cast<BYTE>(9 + i);
    view.Colour = 0xFF203040u;
    view.DecayPhase = 255;
    view.FrameStamp = -1;
    view.Cells.push_back(SW3ViewCell{});
    view.Cells.back().pos.sp = {static_cast<SHORT>(4 + i), 7, 0};
  }
  visual->m_ViewIndex = 255;
  visual->m_pView = visual->GetView(255);
  visual->m_NamedAnim = "Cheer";
  visual->m_PhaseTimes = {33, 66};
  visual->m_BuildTimes = {99};
  visual->m_iDamageStage = 2;
  // A looping stage effect and a stopping trigger effect.
  visual->NewAttachment(nullptr, 120, kW3AttLoop)->MarkStage(2);
  CW3EntityDummy* trigger = visual->NewAttachment(nullptr, 300, kW3AttTrigger);
  trigger->TriggerUid = 41;
  trigger->Stop(600);
  return visual;
}

}  // namespace

VORNA_FUZZ_TARGET(visual_entity_control) {
  FuzzRunReader([&] { return VisualEntityControlFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(visual_entity_control) {
  FuzzSeeds seeds;
  const auto save = [&seeds] {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    g_W3EntityControl.Serialize(writer);
    seeds.emplace_back(array.items, array.items + array.count);
  };
  // A game without visual entities.
  g_W3EntityControl.Init(nullptr, nullptr);
  save();
  // A mobile unit, a remembered building of three viewers and a corpse.
  CW3Entity* mobile = VisualEntityControlFuzzEntity(1, 0);
  CW3Entity* building = VisualEntityControlFuzzEntity(4, kW3Remembered | kW3ViewStateComputed);
  CW3Entity* corpse = VisualEntityControlFuzzEntity(1, kW3Dying | kW3Decays);
  corpse->m_DeathTime = 4000;
  corpse->m_CorpseTime = 900;
  g_W3EntityControl.m_MobileList.AddTail(mobile);
  mobile->m_pList = &g_W3EntityControl.m_MobileList;
  g_W3EntityControl.GetStaticList()->AddTail(building);
  building->m_pList = g_W3EntityControl.GetStaticList();
  g_W3EntityControl.m_DyingList.AddTail(corpse);
  corpse->m_pList = &g_W3EntityControl.m_DyingList;
  g_W3EntityControl.m_iLastWalkFrame = 40;
  g_W3EntityControl.m_iLastFullPassFrame = 31;
  save();
  // The same with a string table of two names: its offset and length are
  // the entry's own.
  FuzzBytes named = seeds.back();
  const BYTE table[] = {2, 0, 0, 0, 4, 0, 0, 0, 'u', 'n', 'i', 't', 3, 0, 0, 0, 'm', 'a', 'p'};
  const std::size_t tableAt = named.size() - 4;
  named.resize(tableAt);
  named.insert(named.end(), table, table + sizeof table);
  const DWORD length = sizeof table;
  for (int i = 0; i < 4; ++i) named[13 + static_cast<std::size_t>(i)] = static_cast<BYTE>(length >> (8 * i));
  seeds.push_back(named);
  // A view and an attachment that name a 3D object through the table.
  static CW3Object s_object;
  static CW3ObjectInstance s_instance{&s_object, 2};
  if (s_object.GetName() == nullptr || s_object.GetName()[0] == '\0') {
    s_object.InitFromModel(nullptr, nullptr, "unit.gobj", CW3ModelData{}, {}, false, 0, nullptr);
  }
  mobile->m_Views[0].pAnim = &s_instance;
  static_cast<CW3EntityDummy*>(mobile->m_Attachments.head)->pObject = &s_instance;
  save();
  mobile->m_Views[0].pAnim = nullptr;
  static_cast<CW3EntityDummy*>(mobile->m_Attachments.head)->pObject = nullptr;
  g_W3EntityControl.EndGame();
  return seeds;
}
