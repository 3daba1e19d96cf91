#include "campaign/campaign.h"

SLong Campaign::Sunrise = 0;
SLong Campaign::Sunset = 0;

void Campaign::ResetForTests() {
  Sunrise = 0;
  Sunset = 0;
}
