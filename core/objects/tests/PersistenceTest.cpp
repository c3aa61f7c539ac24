// The class-type registry, persistent structs, element chains and the
// object-id table, saved and loaded through memory streams.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/VElementChain.h"
#include "core/objects/VirtualClassType.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/XxxObjectIdTable.h"
#include "core/containers/XxxSimpleList.h"

namespace {

// Test classes borrow two registered names whose classes have no creator of
// their own in this build.
constexpr const char* kElementName = "CMindLog::CEntry";
constexpr const char* kOwnerName = "CMindLog::CCut";

// A chain element with one number. Saving writes the class id and the value, 8 bytes, but loading
// reads just the value, because the loader has already taken the id to find the creator.
class CTestElement : public _VElement {
 public:
  explicit CTestElement(DWORD value = 0) : value(value) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CTestElement, kElementName)
  void Serialize(CXxxMemStream& stream) override {
    if (stream.IsSaving()) {
      SaveClassId(stream);
      XxxWriteDword(stream, value);
    } else {
      value = XxxReadDword(stream);
    }
  }
  DWORD value;
};

// An object that sits in chains through the element it holds.
class CTestOwner : public _VirtualStruct {
 public:
  explicit CTestOwner(DWORD value = 0) : value(value), element(this) {}
  // The new element is bound to the copy. Copying the other object's element instead would leave a
  // cloned chain pointing at the original owner.
  CTestOwner(const CTestOwner& other) : _VirtualStruct(other), value(other.value), element(this) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CTestOwner, kOwnerName)
  void Serialize(CXxxMemStream& stream) override {
    if (stream.IsSaving()) {
      SaveClassId(stream);
      XxxWriteDword(stream, value);
    } else {
      value = XxxReadDword(stream);
    }
  }
  DWORD value;
  _InternalVCE element;
};

// Gives the two borrowed names creators for the length of one test. The registry is shared by the
// whole process, so TearDown puts the old creators back; otherwise later tests would build test
// classes under these names.
class Persistence : public ::testing::Test {
 protected:
  void SetUp() override {
    g_VirtualClassTypes.Sort();
    oldElementCreator = XxxFindVirtualClassType(kElementName)->SetCreator(&XxxCreateVirtualStruct<CTestElement>);
    oldOwnerCreator = XxxFindVirtualClassType(kOwnerName)->SetCreator(&XxxCreateVirtualStruct<CTestOwner>);
  }
  void TearDown() override {
    XxxFindVirtualClassType(kElementName)->SetCreator(oldElementCreator);
    XxxFindVirtualClassType(kOwnerName)->SetCreator(oldOwnerCreator);
  }
  PFN_VIRTUALCREATOR oldElementCreator = nullptr;
  PFN_VIRTUALCREATOR oldOwnerCreator = nullptr;
};

// Runs the action and answers the code of the CXxxException it throws, or 0 when it returns. The
// action is a plain function pointer, so a lambda passed here cannot capture, and the stream
// reaches it as its argument.
DWORD CodeOf(void (*action)(CXxxMemStream&), CXxxMemStream& stream) {
  try {
    action(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

// Lists the values in chain order. A value held through an owner gets 1000 added, so the owner
// with 5 shows up as 1005 and a test can tell both kinds apart. The cast of the owner assumes that
// it is a CTestOwner.
std::vector<DWORD> Values(const _VElementChain& chain) {
  std::vector<DWORD> values;
  for (_VElement* e = chain.head; e != nullptr; e = e->next) {
    if (auto* t = dynamic_cast<CTestElement*>(e)) {
      values.push_back(t->value);
    } else if (auto* i = dynamic_cast<_InternalVCE*>(e)) {
      values.push_back(static_cast<CTestOwner*>(i->owner)->value + 1000);
    }
  }
  return values;
}

TEST(VirtualClassType, AllNamesAreRegisteredInByteOrder) {
  g_VirtualClassTypes.Sort();
  EXPECT_EQ(g_VirtualClassTypes.count, kXxxVirtualClassNameCount);
  // An id is the position of a name in byte order: a name comes before its own extensions, as 3
  // and 4 show, and an underscore sorts behind the capital letters. 999999 is the answer for an
  // unknown name; "CAIArmy" is there because it is just the beginning of a registered one.
  struct Case {
    const char* name;
    DWORD id;
  } cases[] = {{"CAIArmyComposition", 0}, {"CAIClass", 7},          {"CSvMsg", 170},
               {"_TgActElement", 202},    {"_VirtualStruct", 205},  {"CAIBasePlan", 3},
               {"CAIBasePlan::CNode", 4}, {"NoSuchClass", 999999}, {"CAIArmy", 999999}};
  for (const Case& c : cases) EXPECT_EQ(g_VirtualClassTypes.FindIndex(c.name), c.id) << c.name;
  for (DWORD i = 0; i < kXxxVirtualClassNameCount; ++i) {
    CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(i);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, g_apszVirtualClassNames[i]);
    if (i > 0) {
      // Strictly less, so two equal names in the table would fail as well.
      EXPECT_LT(std::strcmp(g_apszVirtualClassNames[i - 1], type->name), 0);
    }
  }
  // Index 205 holds "_VirtualStruct", the last name, so 206 is the first index outside.
  EXPECT_EQ(g_VirtualClassTypes.GetByIndex(206), nullptr);
}

TEST(VirtualClassType, SortKeepsEqualNamesInRegistrationOrder) {
  CVirtualClassType first("CAIClass", nullptr);
  CVirtualClassType second("AAA", nullptr);
  g_VirtualClassTypes.Sort();
  // "AAA" moves to the front and pushes the others up by one. The registry's own "CAIClass" goes
  // from 7 to 8, and the equal name registered after it has to follow at 9.
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("AAA"), 0u);
  EXPECT_EQ(g_VirtualClassTypes.GetByIndex(8)->name, g_apszVirtualClassNames[7]);
  EXPECT_EQ(g_VirtualClassTypes.GetByIndex(9), &first);
  // Both types are locals in a registry that outlives the test, so they are taken out again. The
  // sort afterwards brings "CAIClass" back to 7, where other tests expect it.
  g_VirtualClassTypes.Remove(&first);
  g_VirtualClassTypes.Remove(&second);
  g_VirtualClassTypes.Sort();
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("CAIClass"), 7u);
}

TEST_F(Persistence, NullIdentifierAndUnknownClassesLoadAsNull) {
  BYTE data[12];
  CXxxMemStream writer;
  writer.Open(CXxxMemStream::kModeWrite, sizeof(data), data);
  XxxWriteDword(writer, XXX_NULL_CLASS_ID);
  // One past the last index, so no class has this id.
  XxxWriteDword(writer, 206);
  // A class without creator: the first of the registry that has none (the
  // game's modules bind creators to more classes as they come).
  g_VirtualClassTypes.Sort();
  DWORD noCreator = XXX_NULL_CLASS_ID;
  for (DWORD i = 0; i < static_cast<DWORD>(g_VirtualClassTypes.count) && noCreator == XXX_NULL_CLASS_ID; ++i)
    if (g_VirtualClassTypes.GetByIndex(i)->creator == nullptr) noCreator = i;
  // Without such a class the third case could not be tested, so the test stops here instead of
  // writing the null id twice.
  ASSERT_NE(noCreator, XXX_NULL_CLASS_ID);
  XxxWriteDword(writer, noCreator);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, sizeof(data), data);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CVirtualClassType::LoadObject(reader), nullptr);
    // Each of the three loads takes its 4-byte id and nothing more, so a reader can go on behind
    // an object that came back as null.
    EXPECT_EQ(reader.GetPosition(), 4u * (i + 1));
  }
  reader.Rewind();
  // The strict form still accepts the null id. The next id, 206, is an error for it, where
  // LoadObject gave null.
  EXPECT_EQ(CVirtualClassType::LoadObjectStrict(reader), nullptr);
  EXPECT_EQ(CodeOf([](CXxxMemStream& s) { CVirtualClassType::LoadObjectStrict(s); }, reader), XXX_E_BADFORMAT);
}

TEST_F(Persistence, StructSavesClassIdAndFieldsAndLoadsAgain) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  CTestElement element(77);
  _VirtualStruct* object = &element;
  CVirtualClassType::SerializeObject(object, writer);
  CVirtualClassType::SaveObject(nullptr, writer);
  // 4 bytes of class id and 4 of value for the element, then 4 for the null id that stands for the
  // null object.
  ASSERT_EQ(array.count, 12);
  CXxxMemStream reader(CXxxMemStream::kModeReadCreate, &array);
  // The saved id is the index in the sorted registry, so saved data depends on the set of
  // registered names.
  EXPECT_EQ(XxxReadDword(reader), g_VirtualClassTypes.FindIndex(kElementName));
  reader.Rewind();
  _VirtualStruct* loaded = nullptr;
  CVirtualClassType::SerializeObject(loaded, reader);
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetClassName(), kElementName);
  EXPECT_EQ(static_cast<CTestElement*>(loaded)->value, 77u);
  // The second record is the null id, and reading it sets the pointer to null.
  CVirtualClassType::SerializeObject(loaded, reader);
  EXPECT_EQ(loaded, nullptr);
  // An object of an unexpected kind is refused and freed.
  reader.Rewind();
  EXPECT_EQ(CodeOf([](CXxxMemStream& s) { CVirtualClassType::LoadObjectAs<_VElementChain>(s); }, reader),
            XXX_E_BADFORMAT);
}

TEST_F(Persistence, BaseStructWritesTheNullIdentifier) {
  _VirtualStruct base;
  EXPECT_EQ(base.GetVersion(), 1000u);
  EXPECT_STREQ(base.GetClassName(), "_VirtualStruct");
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  // The base class saves itself as the null id, so a derived class that does not override
  // Serialize would load as null.
  base.Serialize(writer);
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  EXPECT_EQ(XxxReadDword(reader), XXX_NULL_CLASS_ID);
  _PreVirtualStruct root;
  EXPECT_STREQ(root.GetClassName(), "_PreVirtualStruct");
  EXPECT_EQ(root.Clone(), nullptr);
  EXPECT_EQ(root.GetVersion(), 0u);
}

// A chain of three plain elements and one owner element.
void FillChain(_VElementChain& chain) {
  chain.AddTail(XxxNewStruct<CTestElement>(0, 1u));
  chain.AddTail(XxxNewStruct<CTestElement>(0, 2u));
  // The chain links the element inside the owner and not the owner itself. With the value 5 it
  // appears as 1005 in Values, between 2 and 3.
  chain.AddTail(&XxxNewStruct<CTestOwner>(0, 5u)->element);
  chain.AddTail(XxxNewStruct<CTestElement>(0, 3u));
}

TEST_F(Persistence, ChainEditing) {
  _VElementChain chain;
  // Adding null is allowed and changes nothing.
  chain.AddTail(nullptr);
  EXPECT_EQ(chain.count, 0);
  FillChain(chain);
  auto* head = XxxNewStruct<CTestElement>(0, 9u);
  // Insert puts the new element in front of the given one, so inserting before the head makes it
  // the new head.
  chain.Insert(head, chain.head);
  EXPECT_EQ(chain.head, head);
  chain.InsertAfter(XxxNewStruct<CTestElement>(0, 8u), chain.tail);
  EXPECT_EQ(Values(chain), (std::vector<DWORD>{9, 1, 2, 1005, 3, 8}));
  chain.RemoveAndDelete(chain.GetAt(3));  // deletes the owner through its element
  // Remove unlinks without freeing, unlike RemoveAndDelete above, so the test has to delete the
  // element itself.
  chain.Remove(head);
  head->Delete();
  EXPECT_EQ(Values(chain), (std::vector<DWORD>{1, 2, 3, 8}));
  // Four elements are left, at 0 to 3, and an index behind them gives null.
  EXPECT_EQ(chain.GetAt(4), nullptr);
  // The copy has elements of its own, which is why its values survive when the first chain is
  // emptied.
  _VElementChain copy(chain);
  chain.DeleteAll();
  EXPECT_EQ(chain.count, 0);
  EXPECT_EQ(Values(copy), (std::vector<DWORD>{1, 2, 3, 8}));
}

TEST_F(Persistence, ChainRoundTripsAndClonesOwners) {
  _VElementChain chain;
  FillChain(chain);
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  chain.Serialize(writer);
  // A saved chain begins with its class id and the number of its elements, ahead of the elements
  // themselves.
  CXxxMemStream header(CXxxMemStream::kModeRead, &array);
  EXPECT_EQ(XxxReadDword(header), g_VirtualClassTypes.FindIndex("_VElementChain"));
  EXPECT_EQ(XxxReadDword(header), 4u);

  // In this mode an existing chain is filled from the start of the data, class id included. With
  // kModeReadCreate below, the loader reads that id and creates the chain.
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  _VElementChain loaded;
  loaded.Serialize(reader);
  EXPECT_EQ(Values(loaded), (std::vector<DWORD>{1, 2, 1005, 3}));
  auto* element = dynamic_cast<_InternalVCE*>(loaded.GetAt(2));
  ASSERT_NE(element, nullptr);
  // The link in the chain has to be the member of the newly created owner. A separate element that
  // merely points at the owner would fail here.
  EXPECT_EQ(&static_cast<CTestOwner*>(element->owner)->element, element);

  CXxxMemStream creator(CXxxMemStream::kModeReadCreate, &array);
  _VElementChain* created = CVirtualClassType::LoadObjectAs<_VElementChain>(creator);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Values(*created), (std::vector<DWORD>{1, 2, 1005, 3}));
  _VirtualStruct* clone = created->Clone();
  // The source goes first, so the comparison below would fail if the clone shared elements or
  // owners with it.
  created->Delete();
  EXPECT_EQ(Values(*static_cast<_VElementChain*>(clone)), (std::vector<DWORD>{1, 2, 1005, 3}));
  clone->Delete();
}

// Loads a saved chain from data; answers 0 on success or the code thrown.
DWORD LoadChain(const std::vector<BYTE>& data) {
  CXxxMemStream reader;
  // An empty input is passed as a null pointer with size 0. The const_cast is there because Open
  // takes writable memory, while this mode reads from it.
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(data.size()),
              data.empty() ? nullptr : const_cast<BYTE*>(data.data()));
  try {
    _VElementChain* chain = CVirtualClassType::LoadObjectAs<_VElementChain>(reader);
    // A null chain counts as success too: damaged data can turn the first id into the null id, and
    // the answer is then 0.
    if (chain != nullptr) chain->Delete();
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST_F(Persistence, TruncatedAndCorruptedGraphsFailCleanly) {
  _VElementChain inner;
  FillChain(inner);
  _VElementChain outer;
  FillChain(outer);
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  outer.Save(writer);
  std::vector<BYTE> saved(array.items, array.items + array.count);
  ASSERT_EQ(LoadChain(saved), 0u);
  // Cuts the data at each length from 0 to one byte short of the whole. None of these prefixes may
  // load, and the error has to be one of the two codes for bad input.
  for (std::size_t length = 0; length < saved.size(); ++length) {
    std::vector<BYTE> cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(length));
    const DWORD code = LoadChain(cut);
    EXPECT_TRUE(code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT) << length << " " << std::hex << code;
  }
  // The fixed seed repeats the same damage in each run, so a failing copy number can be looked
  // into again.
  std::mt19937 random(20240611u);
  for (int copy = 0; copy < 400; ++copy) {
    std::vector<BYTE> corrupt = saved;
    // One to four bytes are replaced. A replacement may equal the old byte or hit a plain value,
    // so the data can still be valid and code 0 is accepted below.
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      corrupt[random() % corrupt.size()] = static_cast<BYTE>(random());
    }
    const DWORD code = LoadChain(corrupt);
    EXPECT_TRUE(code == 0 || code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT) << copy;
  }
}

TEST(XxxObjectIdTable, PlaceholderMeetsItsLateObjectInAnyOrder) {
  CXxxObjectIdTable table;
  table.Init(nullptr);
  int objectA = 0;
  int objectB = 0;
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  XxxWriteDword(writer, 7);  // reference to 7, read before object 7
  XxxWriteDword(writer, 7);  // object 7 registers
  XxxWriteDword(writer, 9);  // object 9 registers first
  XxxWriteDword(writer, 9);  // reference to 9
  XxxWriteDword(writer, 0);  // null reference
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  CXxxObjectHandle refA;
  // Reads the first 7. The table does not hold it yet, so Resolve makes a placeholder: the handle
  // is valid, but its object is null.
  CXxxObjectHandle::Serialize(table, reader, refA);
  EXPECT_TRUE(refA.IsValid());
  EXPECT_EQ(refA.GetObject(), nullptr);
  // Reads the second 7 and fills the placeholder. The entry stays the same, so refA sees objectA
  // without being touched.
  CXxxObjectHandle a = table.Register(&objectA, &reader, 0);
  CXxxObjectHandle b = table.Register(&objectB, &reader, 0);
  CXxxObjectHandle refB;
  CXxxObjectHandle::Serialize(table, reader, refB);
  CXxxObjectHandle none;
  CXxxObjectHandle::Serialize(table, reader, none);
  EXPECT_EQ(a.entry, refA.entry);
  EXPECT_EQ(refA.GetObject(), &objectA);
  EXPECT_EQ(refB.GetObject(), &objectB);
  EXPECT_EQ(b.id, 9u);
  EXPECT_FALSE(none.HasEntry());
  // Five ids were read, but they come to two entries, 7 and 9. The null reference takes none.
  EXPECT_EQ(table.used->count, 2);
  // A second object with an id that is taken is corrupt data.
  CXxxMemStream again(CXxxMemStream::kModeRead, &array);
  // Skips the reference, so Register reads the 7 of the object record. That entry already holds
  // objectA, which makes the call throw.
  again.Skip(4);
  EXPECT_THROW(table.Register(&objectB, &again, 0), CXxxException);
}

TEST(XxxObjectIdTable, ReleasedEntryIsReusedAndOldHandlesDie) {
  CXxxObjectIdTable table;
  table.Init(nullptr);
  int first = 0;
  int second = 0;
  CXxxObjectHandle old = table.Register(&first, nullptr, 0);
  EXPECT_EQ(old.id, 1u);
  table.Unregister(old);
  EXPECT_FALSE(old.IsValid());
  // The released entry is the one on the free list, so it is taken again, now with id 2. The old
  // handle still carries 1 and does not match.
  CXxxObjectHandle fresh = table.Register(&second, nullptr, 0);
  EXPECT_EQ(fresh.entry, old.entry);
  EXPECT_EQ(fresh.id, 2u);
  EXPECT_FALSE(old.IsValid());
  // Without a stream an unknown id gets no placeholder.
  EXPECT_EQ(table.Resolve(nullptr, 5).entry, nullptr);
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  // The stale handle is written as 0 and the fresh one as 2. The counters follow, with nextId at 3
  // after two registrations.
  CXxxObjectHandle::Serialize(table, writer, old);
  CXxxObjectHandle::Serialize(table, writer, fresh);
  table.SerializeCounters(writer);
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  EXPECT_EQ(XxxReadDword(reader), 0u);
  EXPECT_EQ(XxxReadDword(reader), 2u);
  CXxxObjectIdTable other;
  other.Init(nullptr);
  EXPECT_NE(other.serial, table.serial);
  // The reader stands behind the two ids, at the counters. The other table takes over both of
  // them, and so gives up the serial of its own Init.
  other.SerializeCounters(reader);
  EXPECT_EQ(other.nextId, 3u);
  EXPECT_EQ(other.serial, table.serial);
}

// Read counters: the next id must lie above every id held (here 1 and
// 7); 8 is the limit, 7 and 0 are refused and change nothing.
TEST(XxxObjectIdTable, ReadCountersBelowAHeldIdAreRefused) {
  CXxxObjectIdTable table;
  table.Init(nullptr);
  int first = 0;
  int second = 0;
  table.Register(&first, nullptr, 0);
  // Asking for 7 still moves the counter from 2 to 3, which is why a refused read has to leave
  // nextId at 3 below.
  table.Register(&second, nullptr, 7);
  const DWORD serial = table.serial;
  struct SCase {
    DWORD next;
    DWORD code;
  };
  for (const SCase& c : {SCase{0, XXX_E_BADFORMAT}, SCase{7, XXX_E_BADFORMAT}, SCase{8, 0}}) {
    // Two DWORDs with the lowest byte first. The next id fits into one byte, and the last four
    // bytes read as 0x11223344.
    const BYTE bytes[8] = {static_cast<BYTE>(c.next), 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeRead, sizeof bytes, const_cast<BYTE*>(bytes));
    DWORD code = 0;
    try {
      table.SerializeCounters(reader);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code) << c.next;
    EXPECT_EQ(table.nextId, c.code == 0 ? 8u : 3u) << c.next;
    EXPECT_EQ(table.serial, c.code == 0 ? 0x11223344u : serial) << c.next;
  }
}

// The links must stay the first member: the list works on the address of the node, and the deleter
// casts that same address back.
struct SCountedNode {
  SXxxSimpleNode links;
  int value;
};
// The deleter is a plain function without state of its own, so it counts in a global, which the
// test resets before use.
int g_persistenceDeleted = 0;
void CountingDeleter(void* node) {
  ++g_persistenceDeleted;
  delete static_cast<SCountedNode*>(node);
}

TEST(XxxSimpleList, InsertRemoveAndDeleteWithDeleter) {
  CXxxSimpleList list;
  auto* a = new SCountedNode{{}, 1};
  auto* b = new SCountedNode{{}, 2};
  auto* c = new SCountedNode{{}, 3};
  list.AddTail(b);
  // Starting from b alone, a goes in front and c behind, which gives a, b, c.
  list.InsertBefore(b, a);
  list.InsertAfter(b, c);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.GetAt(0), a);
  EXPECT_EQ(list.GetAt(2), c);
  EXPECT_EQ(list.GetAt(3), nullptr);
  list.Remove(b);
  EXPECT_EQ(a->links.next, &c->links);
  // Remove clears the links of the node, and b can then be added again at the head.
  EXPECT_EQ(b->links.next, nullptr);
  list.AddHead(b);
  g_persistenceDeleted = 0;
  list.DeleteAll(&CountingDeleter);
  EXPECT_EQ(g_persistenceDeleted, 3);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
}

}  // namespace
