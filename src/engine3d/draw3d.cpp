/*
 * Defines the one frame drawer and the frame counters, clocks and view settings.
 */
#include "engine3d/draw3d.h"

Draw3d Draw_3d;
ULong FrameCounter = 0;
ULong InputEnableMark = 0;
SLong LastFrameTime = 0;
FrameScreen Frame_Screen;
ULong AnimClock = 0, AnimClock10 = 0, AnimClock100 = 0;
float NearPlane = 200.0f;
float NearPlaneStep = 50.0f;
UByte ShowMask = 0xFF;
