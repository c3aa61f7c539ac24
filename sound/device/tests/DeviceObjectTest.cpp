// The counted device members and the array that lists them.
#include <gtest/gtest.h>

#include <vector>

#include "sound/device/DeviceObject.h"
#include "sound/device/SampleData.h"

namespace {

// Checks that a member's last Release both takes it out of its array and deletes it, with the
// destructor adding to a counter the test owns. That counter must outlive the members, as they
// hold only a pointer to it. The array takes no count of its own.
struct CountedMember : se::CDeviceObject {
  explicit CountedMember(int* deleted) : m_pDeleted(deleted) {}
  ~CountedMember() override { ++*m_pDeleted; }
  int* m_pDeleted;
};

TEST(DeviceObject, LastReleaseLeavesTheArrayAndDeletes) {
  int deleted = 0;
  se::CDeviceObjectArray array;
  auto* a = new CountedMember(&deleted);
  auto* b = new CountedMember(&deleted);
  auto* c = new CountedMember(&deleted);
  ASSERT_TRUE(array.Add(a));
  ASSERT_TRUE(array.Add(b));
  ASSERT_TRUE(array.Add(c));
  EXPECT_EQ(b->GetOwner(), &array);
  // Add left the count at 1, so this makes 2 and the first Release below keeps b listed.
  EXPECT_EQ(b->AddRef(), 2u);
  EXPECT_EQ(b->Release(), 1u);
  EXPECT_EQ(array.GetCount(), 3);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(deleted, 1);
  // Order kept: the tail moved down one place.
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetAt(0), a);
  EXPECT_EQ(array.GetAt(1), c);
  // A member outside any array deletes itself all the same.
  ASSERT_TRUE(array.Remove(a));
  EXPECT_EQ(a->GetOwner(), nullptr);
  EXPECT_FALSE(array.Remove(a));
  // Remove left a alive with its single count, so this Release deletes it.
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(c->Release(), 0u);
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(array.GetCount(), 0);
}

TEST(DeviceObject, ArrayGrowsBy32AndKeepsTheOrder) {
  int deleted = 0;
  se::CDeviceObjectArray array;
  std::vector<CountedMember*> members;
  for (int i = 0; i < 33; ++i) {
    members.push_back(new CountedMember(&deleted));
    ASSERT_TRUE(array.Add(members.back()));
    // The 32nd member (i = 31) fills the first block; the 33rd brings 64.
    EXPECT_EQ(array.GetCapacity(), i < 32 ? 32 : 64) << i;
  }
  for (int i = 0; i < 33; ++i) EXPECT_EQ(array.GetAt(i), members[i]);
  while (array.GetCount() > 0) array.GetAt(0)->Release();
  // Each Release emptied slot 0 and moved the next member there.
  EXPECT_EQ(deleted, 33);
}

TEST(DeviceObject, SamplesAreCountedMembers) {
  se::CDeviceObjectArray array;
  auto* sample = new se::CWaveSampleData;
  ASSERT_TRUE(array.Add(sample));
  EXPECT_EQ(sample->GetRefCount(), 1u);
  sample->Release();
  EXPECT_EQ(array.GetCount(), 0);
}

}  // namespace
