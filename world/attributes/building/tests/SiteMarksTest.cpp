/*
 * Checks how site records reserve and release mask cells through CSiteMarks, against a small
 * in-memory ground instead of a real world. Each test registers sites with the ground, reserves or
 * releases them, then reads the mask words and the change counts back. The marks object works on
 * the fixture's ground by reference, and the records work on the marks, so they must go in the
 * reverse order of their creation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "world/attributes/building/SiteMarks.h"

namespace {

// A 12 x 12 mask grid; each site is a square of range r around its cell.
struct SGround : ISiteGround {
  struct SSite {
    int x, y;
    BYTE owner;
    float radius;
  };
  std::vector<DWORD> masks = std::vector<DWORD>(144, 0);
  std::map<const SEntity*, SSite> sites;

  BYTE GetOwner(const SEntity* site) override { return sites.at(site).owner; }
  bool HasOnBuildData(const SEntity*) override { return true; }
  bool HasOnWorldData(const SEntity*) override { return true; }
  float GetRadius(const SEntity* site) override { return sites.at(site).radius; }
  void WalkMasks(const SEntity* site, int r, const std::function<void(DWORD&)>& visit) override {
    const SSite& s = sites.at(site);
    for (int y = s.y - r; y <= s.y + r; ++y)
      for (int x = s.x - r; x <= s.x + r; ++x)
        if (x >= 0 && y >= 0 && x < 12 && y < 12) visit(masks[static_cast<std::size_t>(y * 12 + x)]);
  }
  DWORD At(int x, int y) const { return masks[static_cast<std::size_t>(y * 12 + x)]; }
  int CountWith(DWORD bit) const {
    int n = 0;
    for (DWORD m : masks) n += (m & bit) != 0 ? 1 : 0;
    return n;
  }
};

// Stand-ins for site entities: only their addresses are used.
SEntity* Site(int n) { return reinterpret_cast<SEntity*>(static_cast<std::uintptr_t>(0x1000 + 16 * n)); }

struct SiteMarksTest : ::testing::Test {
  SGround ground;
  CSiteMarks marks{ground};

  std::unique_ptr<SiteRecord> MakeSite(int n, int x, int y, BYTE owner, float radius) {
    // The ground looks sites up with at(), which throws for an unknown key, so the site is entered
    // before the record receives its entity.
    ground.sites[Site(n)] = {x, y, owner, radius};
    auto record = std::make_unique<SiteRecord>(marks);
    record->SetEntity(Site(n));
    return record;
  }
};

TEST_F(SiteMarksTest, ReservingOrReleasingTwiceChangesNothing) {
  auto site = MakeSite(1, 5, 5, 3, 1.0f);
  site->Reserve();
  // Range 1 covers 3 x 3 cells, all inside the grid around (5, 5).
  EXPECT_EQ(ground.CountWith(1u << 3), 9);
  const DWORD afterReserve = marks.GetChangeCount(3);
  EXPECT_EQ(afterReserve, 2u);
  site->Reserve();
  EXPECT_EQ(marks.GetChangeCount(3), afterReserve);
  EXPECT_EQ(marks.GetSites(3).size(), 1u);
  site->Release();
  EXPECT_EQ(ground.CountWith(1u << 3), 0);
  const DWORD afterRelease = marks.GetChangeCount(3);
  EXPECT_EQ(afterRelease, 4u);
  site->Release();
  EXPECT_EQ(marks.GetChangeCount(3), afterRelease);
  EXPECT_TRUE(marks.GetSites(3).empty());
  EXPECT_FALSE(site->IsMarked());
}

TEST_F(SiteMarksTest, ReleasingOneOfTwoOverlappingSitesKeepsTheSharedCells) {
  auto a = MakeSite(1, 4, 4, 2, 1.0f);
  auto b = MakeSite(2, 6, 4, 2, 1.0f);
  a->Reserve();
  b->Reserve();
  // Columns 3 to 5 and 5 to 7 together make 5 columns by 3 rows, so 15 cells and not 18.
  EXPECT_EQ(ground.CountWith(1u << 2), 15);
  a->Release();
  // Column 5 is shared: it stays; columns 3 and 4 of site a go.
  EXPECT_EQ(ground.CountWith(1u << 2), 9);
  EXPECT_NE(ground.At(5, 4) & (1u << 2), 0u);
  EXPECT_EQ(ground.At(4, 4) & (1u << 2), 0u);
  EXPECT_TRUE(b->IsMarked());
}

TEST_F(SiteMarksTest, PlayersSetTheirOwnBitsOfOneCell) {
  auto a = MakeSite(1, 5, 5, 0, 0.0f);
  auto b = MakeSite(2, 5, 5, 7, 2.0f);
  a->Reserve();
  b->Reserve();
  // Owner 0 sets bit 0 and owner 7 sets bit 7, so the shared cell reads 0x81.
  EXPECT_EQ(ground.At(5, 5), (1u << 0) | (1u << 7));
  EXPECT_EQ(ground.At(7, 7), 1u << 7);
  // The record's end releases its reservation.
  b.reset();
  EXPECT_EQ(ground.At(5, 5), 1u << 0);
  EXPECT_EQ(ground.CountWith(1u << 7), 0);
  EXPECT_EQ(marks.GetChangeCount(0), 2u);
}

TEST(SiteMarkRangeTest, RadiusRoundsToTheNearestRangeAfterAdding0_4995) {
  struct Case {
    float radius;
    int range;
  } cases[] = {{0.0f, 0}, {1.0f, 1}, {1.0005f, 2}, {2.4f, 3}, {2.9f, 3}};
  for (const Case& c : cases) EXPECT_EQ(CSiteMarks::MarkRange(c.radius), c.range) << c.radius;
}

}  // namespace
