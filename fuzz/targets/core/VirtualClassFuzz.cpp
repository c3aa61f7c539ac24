// The object loader of the persistent-class registry: a class identifier
// and the object's fields, as saved games and replays hold them.
#include "core/objects/VirtualClassType.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"

namespace {

bool Load(const std::uint8_t* data, std::size_t size) {
  // The seeds are saved after this same sort, so the class identifiers in them are looked up in a
  // registry of the same order.
  g_VirtualClassTypes.Sort();
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size),
              size == 0 ? nullptr : const_cast<std::uint8_t*>(data));
  // Null is an accepted outcome as well, since the first seed is the saved form of no object; an
  // object that does load belongs to this function and is deleted here.
  _VirtualStruct* object = CVirtualClassType::LoadObjectStrict(reader);
  if (object != nullptr) object->Delete();
  return true;
}

FuzzBytes Save(_VirtualStruct* object) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  CVirtualClassType::SaveObject(object, writer);
  // Copies the bytes out while the array still lives, so the result does not depend on the array
  // or the writer.
  return FuzzBytes(array.items, array.items + array.count);
}

}  // namespace

VORNA_FUZZ_TARGET(virtual_class) {
  FuzzRunReader([&] { return Load(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(virtual_class) {
  g_VirtualClassTypes.Sort();
  FuzzSeeds seeds;
  seeds.push_back(Save(nullptr));
  for (const char* text : {"#1000000 0 ", "#1000000 4 #10050 0 word #5000 1 x #10050 0", "#1000000 1 #1000000 1 #10050 0"}) {
    CActionTreeBuilder builder;
    _TgActElement* element = builder.BuildFromText(text);
    // A text that builds no element adds no seed, and the remaining texts are still tried.
    if (element == nullptr) continue;
    seeds.push_back(Save(element));
    element->Delete();
  }
  return seeds;
}
