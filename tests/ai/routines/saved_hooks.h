#pragma once
// The hooks a closed-loop test installs (flight, 3D engine, type records, campaign, AI, sim
// services, losses), saved on construction and put back on destruction.

#include "sim/damage/loss_hooks.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/sim_hooks.h"
#include "world/vehicle_types.h"

class SavedHooks {
 public:
  SavedHooks()
      : flight_(GetFlightHooks()),
        engine_(GetEngine3dHooks()),
        records_(GetTypeRecordHooks()),
        campaign_(GetCampaignHooks()),
        ai_(GetAiHooks()),
        sim_(GetSimHooks()),
        loss_(GetLossHooks()) {}
  ~SavedHooks() {
    SetFlightHooks(flight_);
    SetEngine3dHooks(engine_);
    SetTypeRecordHooks(records_);
    SetCampaignHooks(campaign_);
    SetAiHooks(ai_);
    SetSimHooks(sim_);
    SetLossHooks(loss_);
  }
  SavedHooks(const SavedHooks&) = delete;
  SavedHooks& operator=(const SavedHooks&) = delete;

 private:
  FlightHooks flight_;
  Engine3dHooks engine_;
  TypeRecordHooks records_;
  CampaignHooks campaign_;
  AiHooks ai_;
  SimHooks sim_;
  LossHooks loss_;
};
