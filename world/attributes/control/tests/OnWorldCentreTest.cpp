// The centre offset a type's OnWorld shell gets at set-up: from the square
// base's footprint, none for class 4, else twice the OnWorld footprint's.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/attributes/control/Controllers.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// A record of the special shapes that no name list reaches, built here with
// cells (0, 0), (1, 1), (0, 2), (1, 2): a footprint whose centre is not on
// its diagonal, (1.0, 1.75). The record is given back as it was.
constexpr int kOwcLopsidedShape = kFirstPrebuiltBox - 1;

class OnWorldCentreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    CGridShape* shape = GetGridShape(kOwcLopsidedShape);
    m_Saved = *shape;
    shape->pCells = nullptr;
    shape->pIntCells = nullptr;
    shape->pStepCodes = nullptr;
    shape->pRangeVector = nullptr;
    shape->iNumCells = 4;
    shape->pCells = new CellPos[4]{{0, 0, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
    shape->Finalise();
  }
  void TearDown() override {
    CGridShape* shape = GetGridShape(kOwcLopsidedShape);
    shape->Release();
    *shape = m_Saved;
  }

  CGridShape m_Saved{};
};

constexpr LONG kOwcNoSquareBase = -1;

TEST_F(OnWorldCentreTest, TheOffsetComesFromTheSquareBaseElseTwiceTheOnWorldFootprint) {
  ASSERT_EQ(GetGridShape(kOwcLopsidedShape)->fCenterX, 1.0f);
  ASSERT_EQ(GetGridShape(kOwcLopsidedShape)->fCenterY, 1.75f);
  struct SCase {
    const char* name;
    BYTE cType;
    LONG squareBaseShape;
    LONG onWorldShape;
    float x, y;
  } const cases[] = {
      // Shape n is a square of side n + 1: its centre is half the side.
      {"a unit's square base, not its OnWorld footprint", 1, 2, 3, 1.5f, 1.5f},
      {"a building's lopsided base, x and y apart", 2, kOwcLopsidedShape, 0, 1.0f, 1.75f},
      {"class 4 on a square base takes the base", 4, 1, 2, 1.0f, 1.0f},
      {"class 4 without a square base", 4, kOwcNoSquareBase, 2, 0.0f, 0.0f},
      {"an object without a square base: twice its footprint", 3, kOwcNoSquareBase, 2, 3.0f, 3.0f},
      {"a lopsided OnWorld footprint, doubled", 1, kOwcNoSquareBase, kOwcLopsidedShape, 2.0f, 3.5f},
      {"a one-cell OnWorld footprint", 0, kOwcNoSquareBase, 0, 1.0f, 1.0f},
      // A shape number outside the table names no footprint.
      {"a square base of no shape", 1, kGridShapeTableSize, 0, 0.0f, 0.0f},
      {"an OnWorld footprint of no shape", 1, kOwcNoSquareBase, kGridShapeTableSize, 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SEntityType type;
    type.cType = c.cType;
    if (c.squareBaseShape != kOwcNoSquareBase) {
      type.SquareBaseShell = std::make_unique<SquareBaseShell>();
      type.SquareBaseShell->cSizeId = c.squareBaseShape;
    }
    type.OnWorldShell = std::make_unique<OnWorldShell>();
    OnWorldShell& shell = *type.OnWorldShell;
    shell.cSizeId = c.onWorldShape;
    // What the game data gave is replaced; the rest of the shell stays.
    shell.fpCenterOffsetX = 9.0f;
    shell.fpCenterOffsetZ = -9.0f;
    shell.fpCenterOffsetThird = 0.25f;
    shell.fRadius = 0.0f;
    // Written once per type: a second call writes the same again.
    for (int call = 1; call <= 2; ++call) {
      CAOnWorld::InitShellCentreOffset(type);
      EXPECT_EQ(shell.fpCenterOffsetX, c.x) << c.name << ", call " << call;
      EXPECT_EQ(shell.fpCenterOffsetZ, c.y) << c.name << ", call " << call;
    }
    EXPECT_EQ(shell.fpCenterOffsetThird, 0.25f) << c.name;
    EXPECT_EQ(shell.fRadius, 0.0f) << c.name;
  }
}

TEST_F(OnWorldCentreTest, ATypeWithoutAnOnWorldShellGetsNone) {
  SEntityType type;
  type.cType = 1;
  type.SquareBaseShell = std::make_unique<SquareBaseShell>();
  type.SquareBaseShell->cSizeId = 2;
  CAOnWorld::InitShellCentreOffset(type);
  EXPECT_EQ(type.OnWorldShell, nullptr);
  EXPECT_EQ(type.SquareBaseShell->cSizeId, 2);
}

}  // namespace
