// Routes and turns of armed units in a running game: the range an automatic
// attack keeps, the frame a route is asked in, and the Rotate controller's
// per-entity dump.
#include <gtest/gtest.h>

#include <string>

#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

struct AttackPathInGameTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  AttackPathInGameTest() {
    InstallGameMapSide();
    w.Main()->MakeCurrent();
  }
  ~AttackPathInGameTest() override { RemoveGameMapSide(); }
  SEntity* Soldier(SHORT x, SHORT y, BYTE owner) {
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, TT_SOLDIER, owner, nullptr,
                                              0, nullptr, 0.0f);
  }
  CAttributeTestWorld w;
};

TEST_F(AttackPathInGameTest, OnlyAnAutomaticAttackKeepsItsRangeAndTheAskFrameIsStamped) {
  SEntity* unit = Soldier(10, 10, 1);
  SEntity* foe = Soldier(40, 12, 2);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(foe, nullptr);
  Complexid target;
  target.AssignEntity(foe);
  w.SetFrame(42);
  CAttackPath ordered(unit);
  EXPECT_EQ(ordered.Request(unit, target, nullptr, 6.0f), 0.0f);
  EXPECT_EQ(ordered.m_fMaxRange, 0.0f);
  EXPECT_EQ(ordered.m_dwPathAskTime, 42u);

  // The unit attacks the foe on its own: the route keeps the range.
  CAttackPart* part = CAAttack::GetAttackPart(unit);
  ASSERT_NE(part, nullptr);
  part->m_pTarget->SetTargetEntity(foe, kAttackAutomatic, 0);
  ASSERT_TRUE(CAAttack::IsAutomaticAttack(unit));
  w.SetFrame(57);
  CAttackPath automatic(unit);
  EXPECT_EQ(automatic.Request(unit, target, nullptr, 6.0f), 6.0f);
  EXPECT_EQ(automatic.m_fMaxRange, 6.0f);
  EXPECT_EQ(automatic.m_dwPathAskTime, 57u);
  std::string dump;
  automatic.Dump(dump);
  EXPECT_NE(dump.find("pathasktime"), std::string::npos);
  EXPECT_NE(dump.find("57"), std::string::npos);

  // An ordered attack loses it again.
  part->m_pTarget->SetTargetEntity(foe, kAttackOrdered, 0);
  CAttackPath byOrder(unit);
  EXPECT_EQ(byOrder.Request(unit, target, nullptr, 6.0f), 0.0f);
}

TEST_F(AttackPathInGameTest, TheRotateControllersEntityDumpIsItsNameAndThePartsDump) {
  SEntity* unit = Soldier(10, 10, 1);
  ASSERT_NE(unit, nullptr);
  unit->Dir = 30.0f;
  g_pCARotate->SetDirection(unit, 90.0f, 0);
  std::string text;
  g_pCARotate->DumpEntity(unit, text);
  EXPECT_EQ(text.rfind("\n Rotate", 0), 0u) << text;
  std::string part;
  g_pCARotate->GetRotatePart(unit)->Dump(part);
  EXPECT_EQ(text, "\n Rotate" + part);
  EXPECT_NE(text.find("\n      rotate: "), std::string::npos);
  // Nothing for an entity without a rotate part.
  std::string none;
  g_pCARotate->DumpEntity(w.World().MapEntity(), none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
