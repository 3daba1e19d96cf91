// Tests of the 3D library (to be written).
