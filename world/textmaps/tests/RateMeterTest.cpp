/*
 * Pins down the ring arithmetic of CRateMeter: time divided by the interval gives a slot number,
 * and that number modulo the slot count gives the index. Adding at a later time moves the meter
 * forward and clears the slots it enters, while Average walks backwards from the slot before the
 * current one. The tests read slots, index and wrapped flag directly, so they fix the internal
 * state as well as the results.
 */
#include <gtest/gtest.h>

#include "world/textmaps/RateMeter.h"

namespace {

CRateMeterPtr MakeRateMeter(LONG count, DWORD interval) { return CRateMeterPtr(CRateMeter::Create(count, interval)); }

TEST(RateMeter, MetersOfZerosAverageZeroWithAndWithoutThePerTimeUnitFlag) {
  const auto meter = MakeRateMeter(60, 30);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->Average(0, false), 0.0f);
  EXPECT_EQ(meter->Average(0, true), 0.0f);
  meter->Add(30 * 100, 0.0f);
  EXPECT_EQ(meter->Average(30 * 100, false), 0.0f);
  EXPECT_EQ(meter->Average(30 * 100, true), 0.0f);
}

TEST(RateMeter, AnAddFourIntervalsAheadAdvancesFourSlotsClearingEach) {
  const auto meter = MakeRateMeter(8, 10);
  // The 9s tell untouched slots from cleared ones: 45 / 10 is slot 4, so slots 1 to 4 are entered
  // and cleared, and slot 0, where the meter already stood, keeps its 9.
  for (int i = 0; i < 8; ++i) meter->GetSlots()[i] = 9.0f;
  meter->Add(45, 2.0f);
  EXPECT_EQ(meter->m_dwSlotNumber, 4u);
  EXPECT_EQ(meter->m_iIndex, 4);
  EXPECT_EQ(meter->m_bWrapped, 0);
  const float expected[8] = {9, 0, 0, 0, 2, 9, 9, 9};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(meter->GetSlots()[i], expected[i]) << i;
}

TEST(RateMeter, TheIndexWrapsAtTheSlotCountAndSetsTheWrappedFlag) {
  const auto meter = MakeRateMeter(4, 10);
  meter->Add(30, 1.0f);
  EXPECT_EQ(meter->m_iIndex, 3);
  EXPECT_EQ(meter->m_bWrapped, 0);
  // 40 / 10 is slot number 4, and 4 modulo 4 slots is index 0.
  meter->Add(40, 5.0f);
  EXPECT_EQ(meter->m_iIndex, 0);
  EXPECT_EQ(meter->m_bWrapped, 1);
  EXPECT_EQ(meter->GetSlots()[0], 5.0f);
}

TEST(RateMeter, TheAverageSumsTheSlotsBeforeTheCurrentOneOverCountLessOne) {
  const auto meter = MakeRateMeter(5, 10);
  meter->Add(0, 8.0f);   // slot 0
  meter->Add(10, 4.0f);  // slot 1
  meter->Add(20, 2.0f);  // slot 2, current
  // Not wrapped: the walk back ends at slot 0.
  EXPECT_FLOAT_EQ(meter->Average(20, false), (4.0f + 8.0f) / 4.0f);
  // The per-time-unit form divides each sum by the interval of 10, while the divisor stays at
  // count less one, however few slots were summed.
  EXPECT_FLOAT_EQ(meter->Average(20, true), (0.4f + 0.8f) / 4.0f);
  // Each interval that passed without an addition sums one slot fewer.
  EXPECT_FLOAT_EQ(meter->Average(40, false), (4.0f + 8.0f) / 4.0f);
  // The walk may take four slots at time 20, two at 40 and one at 50. Only slots 1 and 0 precede
  // the current one, so the sum first shrinks at 50.
  EXPECT_FLOAT_EQ(meter->Average(50, false), 4.0f / 4.0f);
  // Far ahead nothing is summed.
  EXPECT_EQ(meter->Average(1000, false), 0.0f);
  // Wrapped: the walk continues at the last slot.
  meter->Add(50, 1.0f);  // slot number 5: index 0, slots 3 and 4 cleared
  EXPECT_EQ(meter->m_bWrapped, 1);
  // From index 0 the walk visits slots 4, 3, 2 and 1 in that order.
  EXPECT_FLOAT_EQ(meter->Average(50, false), (0.0f + 0.0f + 2.0f + 4.0f) / 4.0f);
}

TEST(RateMeter, AJumpFarPastTheRingClearsEverySlotLikeTheStepByStepWalk) {
  const auto stepped = MakeRateMeter(7, 3);
  const auto jumped = MakeRateMeter(7, 3);
  // Fourteen adds make two laps of the seven slots, so each holds 1.0 and a slot missed by the
  // later clearing would show.
  for (DWORD t = 0; t < 40; t += 3) {
    stepped->Add(t, 1.0f);
    jumped->Add(t, 1.0f);
  }
  // Time 60033 is slot number 20011, index 5, many laps past slot number 13 where both meters
  // stand now.
  const DWORD far = 3u * 20011u;
  for (DWORD t = 42; t <= far; t += 3) stepped->Add(t, 0.0f);
  jumped->Add(far, 0.0f);
  EXPECT_EQ(jumped->m_dwSlotNumber, stepped->m_dwSlotNumber);
  EXPECT_EQ(jumped->m_iIndex, stepped->m_iIndex);
  EXPECT_EQ(jumped->m_bWrapped, stepped->m_bWrapped);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(jumped->GetSlots()[i], stepped->GetSlots()[i]);
  // The largest time passes without a long walk.
  jumped->Add(0xFFFFFFFFu, 3.0f);
  EXPECT_EQ(jumped->m_dwSlotNumber, 0xFFFFFFFFu / 3);
}

TEST(RateMeter, ACopyOwnsItsOwnSlots) {
  CRateMeterPtr meter = MakeRateMeter(3, 10);
  meter->Add(10, 4.0f);
  CRateMeterPtr copy = meter;
  ASSERT_NE(copy.get(), meter.get());
  EXPECT_EQ(copy->m_iIndex, 1);
  EXPECT_EQ(copy->m_dwSlotNumber, 1u);
  EXPECT_EQ(copy->GetSlots()[1], 4.0f);
  copy->Add(10, 1.0f);
  EXPECT_EQ(meter->GetSlots()[1], 4.0f);
  CRateMeterPtr empty;
  copy = empty;
  EXPECT_FALSE(copy);
}

// The average divides by count less one and the time is divided by the interval, so one slot or a
// zero interval would divide by zero. Two slots and an interval of 1 are the smallest values
// accepted.
TEST(RateMeter, FewerThanTwoSlotsOrNoIntervalMakeNoMeter) {
  EXPECT_EQ(CRateMeter::Create(1, 30), nullptr);
  EXPECT_EQ(CRateMeter::Create(0, 30), nullptr);
  EXPECT_EQ(CRateMeter::Create(-5, 30), nullptr);
  EXPECT_EQ(CRateMeter::Create(60, 0), nullptr);
  EXPECT_TRUE(MakeRateMeter(2, 1));
}

}  // namespace
