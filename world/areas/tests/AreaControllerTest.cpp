#include <gtest/gtest.h>

#include "world/attributes/Controllers.h"
#include "world/attributes/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"

namespace {

TEST(AreaControllerTest, PerEntityOperationsWithoutARecordAreNeutral) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  ASSERT_NE(g_pAArea, nullptr);
  SEntity entity;
  entity.Clear();
  g_pAArea->SetRadius(&entity, 3.0f);
  g_pAArea->SetPosition(&entity, 1.0f, 2.0f, 3.0f);
  g_pAArea->ClearAccelerations(&entity);
  g_pAArea->SetTurnRate(&entity, 0.5f);
  EXPECT_EQ(entity.pAreaEntity, nullptr);
  for (const SEntity* e : {static_cast<const SEntity*>(&entity), static_cast<const SEntity*>(nullptr)}) {
    EXPECT_EQ(g_pAArea->GetRadius(e), 0.0f);
    EXPECT_EQ(g_pAArea->GetAirRadius(e), 0.0f);
    EXPECT_FALSE(g_pAArea->IsLocked(e));
    EXPECT_FALSE(g_pAArea->IsIdleLocked(e));
    EXPECT_FALSE(g_pAArea->IsAttackLocked(e));
    EXPECT_FALSE(g_pAArea->IsPassiveMoving(e));
    EXPECT_EQ(g_pAArea->GetVelocity(e).x, 0.0f);
    EXPECT_EQ(g_pAArea->GetVelocity(e).y, 0.0f);
    EXPECT_EQ(g_pAArea->GetEntityData(e), nullptr);
  }
}

TEST(AreaControllerTest, PerEntityOperationsOnARecord) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity entity;
  entity.Clear();
  AreaEntity record;
  record.fAcceleration = 0.2f;
  record.fBraking = 0.3f;
  record.Speed[0] = 0.25f;
  record.Speed[1] = -0.5f;
  entity.pAreaEntity = &record;
  g_pAArea->SetRadius(&entity, 1.25f);
  g_pAArea->SetPosition(&entity, 1.0f, 2.0f, 3.0f);
  g_pAArea->ClearAccelerations(&entity);
  g_pAArea->SetTurnRate(&entity, 0.5f);
  EXPECT_EQ(g_pAArea->GetRadius(&entity), 1.25f);
  EXPECT_EQ(record.Position[0], 1.0f);
  EXPECT_EQ(record.Position[1], 2.0f);
  EXPECT_EQ(record.fHeight, 3.0f);
  EXPECT_EQ(record.fAcceleration, 0.0f);
  EXPECT_EQ(record.fBraking, 0.0f);
  EXPECT_EQ(record.fTurnRate, 0.5f);
  EXPECT_EQ(g_pAArea->GetVelocity(&entity).y, -0.5f);
  struct Case {
    BYTE state;
    bool locked;
    bool idleLocked;
    bool attackLocked;
    bool passive;
  };
  const Case cases[] = {
      {eIdle, false, false, false, false},         {eIdleLocked, true, true, false, false},
      {eIdleAttackLocked, true, false, true, false}, {ePassiveMoving, false, false, false, true},
  };
  for (const Case& c : cases) {
    record.ucState = c.state;
    EXPECT_EQ(g_pAArea->IsLocked(&entity), c.locked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsIdleLocked(&entity), c.idleLocked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsAttackLocked(&entity), c.attackLocked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsPassiveMoving(&entity), c.passive) << int{c.state};
  }
  entity.pAreaEntity = nullptr;
}

}  // namespace
