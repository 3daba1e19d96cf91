#pragma once
// The base of the campaign tests that make records from expressions: the records go back to the
// heap through the UID table, as start-up wires it.

#include "campaign/persons4.h"
#include "world/expr_test_support.h"
#include "world/world_sectors.h"

class CampaignExprTestBase : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    ItemDeleterHooks hooks = GetItemDeleterHooks();
    hooks.deleteInfoRecord = &persons4::DeleteInfoRecord;
    SetItemDeleterHooks(hooks);
  }
};
