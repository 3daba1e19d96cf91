/*
 * Keeps the recorded campaign calls in one shared vector, in call order, until a reset empties it;
 * asking for one kind gives a filtered copy in that order.
 */
#include "campaign/campaign_calls.h"

namespace {
std::vector<CampaignCall> recorded;
}  // namespace

namespace campaign_calls {
void Record(CampaignCall::Kind kind, SLong a, SLong b, SLong c, SLong d) {
  recorded.push_back(CampaignCall{kind, a, b, c, d});
}

const std::vector<CampaignCall>& Recorded() {
  return recorded;
}

std::vector<CampaignCall> RecordedOf(CampaignCall::Kind kind) {
  std::vector<CampaignCall> out;
  for (const CampaignCall& c : recorded) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

void ResetForTests() {
  recorded.clear();
}
}  // namespace campaign_calls
