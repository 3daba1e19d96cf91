#pragma once
// The two model files every model-file test knows by heart: the Bf109's, as its writer prints
// it with an eye setting of 0 (the fullest form), and the generic model's (the shortest).

namespace model_listings {

// The Bf109's file as its writer prints it with an eye setting of 0.
constexpr const char* kBf109Listing = R"(#Aircraft setup file {
Model { 2553 160 -255 0 } # pitch alt CoG zPos
Thrustpoint { prop 0 0 -25 0 0 } # x y z pitch yaw
ENGINE { piston 1050 2100 400 30000000 # horsepower maxrpm minrpm inertia
 Curves { COMM Power0 COMM Power1 Bf109 PowerAlt }
 PropInertia { 15000000 15000000 30000000 } # ixx iyy izz
 PropType { variable 35 90 } # minpitch maxpitch
 Propeller { 155 12013 0.477 1 } # radius area ratio dir
 Starter 2
 MagType 2
}
MainPlane { 58125 197 310 22663 127 185 # area0 chord0 span0 area1 chord1 span1
 Position { 120 -34 -247 386 -7 -246 } # x0 y0 z0 x1 y1 z1
 Orientation { 2.5 0 6.0 2.5 0 6.0 } # x0 y0 z0 x1 y1 z1
 DragPolar { 0.02933 0.070578 } # cdo l
 Curves { Bf109 Cl Cd none none Cm }
 buffetAoa0 10.0
 buffetAoa1 17.5
 buffetM0 1
 buffetM1 1
 ACMmaxaoa 15.0
 Control { aileron 25 0.33 0.45 } # Chord scalepos scaleneg
 Slipstream { 1 1 32 } # Thrust1 Thrust2 Percentage
}
Surface { 1 8 13050 145 # type description area span
 Position { 52 75 -770 } # x y z
 Orientation { 1.25 0 0 } # x y z
 Curves { Bf109 TailCl COMM TailCd }
 Control { elevator 40 0.27 0.33 } # Chord scalepos scaleneg
 Slipstream { 1 95 } # Thrust Percentage
}
Surface { 1 8 13050 145 # type description area span
 Position { -52 75 -770 } # x y z
 Orientation { 1.25 0 0 } # x y z
 Curves { Bf109 TailCl COMM TailCd }
 Control { elevator 40 0.27 0.33 } # Chord scalepos scaleneg
 Slipstream { 1 95 } # Thrust Percentage
}
Surface { 1 9 15000 120 # type description area span
 Position { 0 66 -752 } # x y z
 Orientation { 0 0 -90 } # x y z
 Curves { Bf109 FinCl COMM TailCd }
 Control { rudder 45 0.25 0.25 } # Chord scalepos scaleneg
 Slipstream { 1 100 } # Thrust Percentage
}
Cylinder { 260 85 108 0 4 -165  0 0 0 } # length diax diay x y z ox oy oz
Cylinder { 255 75 128 0 21 -423 0 0 0 } # length diax diay x y z ox oy oz
Cylinder { 250 40 73  0 31 -675 0 0 0 } # length diax diay x y z ox oy oz
Aerodevice { 2 0 1 0.2265 0.12 -0.25 0.05 4 55 306 304 71 flaps 16384 -16384 }
Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 80 308 308 71 leglowerl 16384 0 }
Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 40 1022 1022 71 leglowerr 16384 0 }
Aerodevice { 6 0 0 0 0.02 0 0.00 2 4096 310 1022 999 canopy }
Aerodevice { 3 1 0 0.35 0.035 0 0 2 328 1022 1022 2185 slats }
#Gear {ident stiffness damping rollres friction brakepower key gear/void min max }
Gear { port 31500 315000 0.05 0.4 7500 updown gear 0 255 }
Gear { stbd 31500 315000 0.05 0.4 7500 nullkey gear 0 255 }
Gear { tail 11500 115000 0.05 0.4 0 nullkey void 0 255 }
ModelAnim { aileronr }
ModelAnim { aileronl 32767 -32768 }
ModelAnim { elevator 32767 -32768 }
ModelAnim { rudder }
ModelAnim { rpm 0 425 }
Trim { 8100 4096 0 }
MassInertias { 13537 19675 7716 }
FuelCockTanks { 0 false false false false }
FuelCockTanks { 1 true  false false false }
FuelCockTanks { 2 false false false false }
FuelCockTanks { 3 false false false false }
Data {
 FuelCockType 2
 SlipstreamRudder 2200
 ControlForce 100
 BuffetForce 100
 PowerBoost 1.5
 ContrailDuration 1.0
}

ACM {
 pitchmodifier 1e5
 turnmodifier 4e5
 aoamodifier 2e6
 MaxElevatorForTightTurn 22500
 rollmodifier 5e4
 MaxAileron 32767
 yawmodifier 1e10
 maxdeltaforclosework 0.1
 lastdeltapitch 0
 deltapitchsum 0
 deltarollsum 0
 deltayawsum 0
}

}
)";

// The generic built-in model's file.
constexpr const char* kGenericListing = R"(#Aircraft setup file {
Model { 2152 180 0 0 } # pitch alt CoG zPos
ENGINE { piston 990 2600 450 30000000 } # horsepower maxrpm minrpm inertia
MainPlane { 75250 230 345 33000 165 215 # area0 chord0 span0 area1 chord1 span1
 DragPolar { 0.02715 0.061718 } # cdo l
}
ModelAnim { aileronr }
ModelAnim { aileronl 32767 -32768 }
ModelAnim { elevator 32767 -32768 }
ModelAnim { rudder }
ModelAnim { rpm 0 425 }
MassInertias { 10000 10000 10000 }
}
)";

}  // namespace model_listings
