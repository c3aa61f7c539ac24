/*
 * Exercises the memory stream, the array type it can attach to, and the float rounding helpers.
 * The stream cases open over a caller's buffer, over an owned one (null buffer) or over a
 * CXxxDArrayBase, then read or write directly and through the dword helpers. Failures are checked
 * by result code: CodeOf runs the failing call and hands back the exception's code, after which
 * several tests look at what the call left behind.
 */
#include "core/objects/XxxMemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

namespace {

// Gives 0 when the action does not throw, so the checks use 0 for success. An exception of another
// type is not caught here and fails the test.
DWORD CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(XxxMemStream, ReadPastEndTakesWhatIsThereAndThrows) {
  BYTE data[5] = {1, 2, 3, 4, 5};
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, 5, data);
  BYTE out[8] = {};
  // The request for 8 bytes throws only after the 5 available ones are copied and the position has
  // moved to the end.
  EXPECT_EQ(CodeOf([&] { stream.Read(out, 8); }), XXX_E_STREAMREAD);
  EXPECT_EQ(0, std::memcmp(out, data, 5));
  EXPECT_EQ(stream.GetRemaining(), 0u);
  EXPECT_EQ(stream.GetPosition(), 5u);
}

TEST(XxxMemStream, ReadStringWithAndWithoutTerminator) {
  const char data[] = {'a', 'b', 0, 'c', 'd'};
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, sizeof(data), const_cast<char*>(data));
  EXPECT_STREQ(stream.ReadString(), "ab");
  EXPECT_EQ(stream.GetPosition(), 3u);
  // The first string took 3 bytes with its terminator. The remaining "cd" has none, so the search
  // uses up the data and throws.
  EXPECT_EQ(CodeOf([&] { stream.ReadString(); }), XXX_E_STREAMREAD);
  EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST(XxxMemStream, ReadPointerAndSkipPastEndThrow) {
  BYTE data[4] = {};
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, 4, data);
  EXPECT_EQ(stream.ReadPointer(3), data);
  // One of the 4 bytes is left after ReadPointer(3), so a request for 2 fails.
  EXPECT_EQ(CodeOf([&] { stream.ReadPointer(2); }), XXX_E_STREAMREAD);
  stream.Rewind();
  EXPECT_EQ(CodeOf([&] { stream.Skip(5); }), XXX_E_STREAMREAD);
  EXPECT_EQ(stream.GetRemaining(), 0u);
  stream.Rewind();
  EXPECT_EQ(CodeOf([&] { stream.EnsureReadable(5); }), XXX_E_STREAMREAD);
  // Passing right after the failed check shows that EnsureReadable(5) consumed nothing, unlike
  // Skip(5) above.
  EXPECT_EQ(CodeOf([&] { stream.EnsureReadable(4); }), 0u);
}

TEST(XxxMemStream, WriteIntoCallersBufferNeverPassesIt) {
  BYTE data[6] = {9, 9, 9, 9, 9, 9};
  CXxxMemStream stream;
  // The stream is told of 4 of the 6 bytes; the last two are guards that must keep their 9.
  stream.Open(CXxxMemStream::kModeWrite, 4, data);
  const BYTE bytes[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(CodeOf([&] { stream.Write(bytes, 5); }), XXX_E_STREAMWRITE);
  const BYTE untouched[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(0, std::memcmp(data, untouched, 6));
  // The refused write moved neither data nor position, so 4 bytes still fit exactly.
  stream.Write(bytes, 4);
  EXPECT_EQ(CodeOf([&] { stream.Write(bytes, 1); }), XXX_E_STREAMWRITE);
  EXPECT_EQ(data[4], 9);
}

TEST(XxxMemStream, OwnedAndEmptyStreamsRefuseWhatDoesNotFit) {
  CXxxMemStream empty;
  EXPECT_EQ(CodeOf([&] { XxxWriteDword(empty, 1); }), XXX_E_STREAMWRITE);
  EXPECT_EQ(CodeOf([&] { XxxReadDword(empty); }), XXX_E_STREAMREAD);
  CXxxMemStream owned;
  owned.Open(CXxxMemStream::kModeWrite, 6, nullptr);
  XxxWriteDword(owned, 0x11223344u);
  // The first dword took 4 of the 6 bytes, and the 2 left cannot hold another.
  EXPECT_EQ(CodeOf([&] { XxxWriteDword(owned, 1); }), XXX_E_STREAMWRITE);
  owned.Open(CXxxMemStream::kModeRead, 2, nullptr);  // frees the first buffer
  EXPECT_EQ(CodeOf([&] { owned.EnsureReadable(3); }), XXX_E_STREAMREAD);
}

TEST(XxxMemStream, AttachInAppendModeWritesBehindTheCount) {
  CXxxDArrayBase array(1);
  CXxxMemStream filler(CXxxMemStream::kModeWrite, &array);
  for (BYTE i = 0; i < 10; ++i) filler.Write(&i, 1);
  ASSERT_EQ(array.count, 10);
  CXxxMemStream stream(CXxxMemStream::kModeAppend, &array);
  const BYTE bytes[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  stream.Write(bytes, 4);
  ASSERT_EQ(array.count, 14);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(array.items[i], i);
  EXPECT_EQ(0, std::memcmp(array.items + 10, bytes, 4));
}

TEST(XxxMemStream, AttachedArrayGrowsAndCountsEveryByte) {
  CXxxDArrayBase array(1);
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  for (DWORD i = 0; i < 1000; ++i) XxxWriteDword(stream, i);
  ASSERT_EQ(array.count, 4000);
  // A null string is written as its terminator alone: 4000 + 1 = 4001 bytes.
  stream.WriteString(nullptr);
  EXPECT_EQ(array.count, 4001);
  EXPECT_EQ(array.items[4000], 0);
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  for (DWORD i = 0; i < 1000; ++i) ASSERT_EQ(XxxReadDword(reader), i);
  // Attaching in write mode empties the array before the first write.
  CXxxMemStream again(CXxxMemStream::kModeWrite, &array);
  EXPECT_EQ(array.count, 0);
  again.Skip(3);
  EXPECT_EQ(array.count, 3);
  again.Rewind();
  EXPECT_EQ(array.count, 0);
}

TEST(XxxDArrayBase, ComputedGrowStep) {
  struct Case {
    DWORD elementSize;
    int count;
    int step;
  } cases[] = {{4, 0, 8}, {3, 0, 10}, {1, 0, 32}, {8, 0, 4}, {8, 100, 12}, {8, 100000, 1024}};
  // The expected steps for an empty array fit 32 bytes divided by the element size (32 / 3 gives
  // 10); at 100 elements the step is 100 / 8 = 12, and a very large count stops at 1024.
  for (const Case& c : cases) {
    CXxxDArrayBase array(c.elementSize);
    array.count = c.count;
    EXPECT_EQ(array.ComputedGrowStep(), c.step) << c.elementSize << " " << c.count;
  }
}

TEST(XxxDArrayBase, SetCapacityWithGapMovesTailAndPointer) {
  CXxxDArrayBase array(4);
  array.SetCapacity(4, 0);
  EXPECT_EQ(array.capacity, 8);  // at least the computed step
  for (int i = 0; i < 4; ++i) reinterpret_cast<int*>(array.items)[i] = i + 1;
  array.count = 4;
  void* pointer = array.items + 8;  // element 2
  // Opens a gap of 2 elements at index 1: value 2 moves from index 1 to 3, value 4 from 3 to 5,
  // and the pointer from byte 8 to byte 16.
  array.SetCapacity(20, -1, nullptr, 2, 1, &pointer);
  const int* items = reinterpret_cast<const int*>(array.items);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[3], 2);
  EXPECT_EQ(items[5], 4);
  EXPECT_EQ(pointer, array.items + 16);
  array.SetCapacity(2);
  EXPECT_EQ(array.count, 2);
  CXxxDArrayBase other(4);
  array.MoveTo(other);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(other.count, 2);
  EXPECT_EQ(CodeOf([&] { other.SetCapacity(-1); }), XXX_E_FAIL);
}

TEST(FloatRounding, FixedConversions) {
  struct Case {
    float value;
    LONG rounded;
    LONG down;
  } cases[] = {{0.5f, 1, 0}, {1.5f, 2, 1}, {2.5f, 3, 2}, {-0.5f, 0, -1}, {2.9f, 3, 2}, {-2.2f, -2, -3},
               {0.9995f, 1, 0}, {0.49975f, 1, 0}, {0.0f, 0, 0}, {3.0f, 3, 3}};
  // Halves go up, so -0.5 gives 0. Values less than 1/2046 (about 0.00049) under a half also go
  // up, as 0.49975 does, while 0.9995 is 0.0005 under 1 and still goes down to 0.
  for (const Case& c : cases) {
    EXPECT_EQ(XxxFloatToInt(c.value), c.rounded) << c.value;
    EXPECT_EQ(XxxFloatToIntDown(c.value), c.down) << c.value;
  }
  EXPECT_EQ(kXxxRoundBias, 1.0f / 2046.0f);
  EXPECT_EQ(kXxxRoundDownBias, 0.5f - 1.0f / 2046.0f);
  EXPECT_EQ(XxxDoubleToInt(2048.0 - 0.0004), 2048);
  EXPECT_EQ(XxxDoubleToInt(0.4996), 1);
}

}  // namespace
