#pragma once
// The player's aircraft pair, made at the end of every 3D load: the seen aircraft that the
// player flies and the world shows, and the ghost, a second record of the same aircraft outside
// the world's lists that keeps the route state. The 3D instance frees the ghost when it goes.

class AirStruc;

class Persons2 {
 public:
  static AirStruc* PlayerSeenAC;
  static AirStruc* PlayerGhostAC;

  // Both pointers null; owns nothing (tests free what they made).
  static void ResetForTests();
};
