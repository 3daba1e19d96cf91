// The rows of the anti-aircraft parameter table, types 112 to 121 in order.

#include "ai/aa/aa_params_table.h"

namespace aa_params {

const std::array<AAAParams, AAA_ROWS> kTable = {{
    // mode side minhdg  hdgrange minpitch pitchrange turnrate minalt altrange flatrange
    // reloadtime muzzlevel shelltime shapenum shellkind sound accelok
    {1, 1, 0x0000, 0xFFFF, 0x1555, 0x4000, 0x4000, 50000, 200000, 200000, 10, 7500000, 200, 257, 3,
     0x7314, 1},
    {1, 1, 0x0000, 0xFFFF, 0x1555, 0x4000, 0x1555, 5000, 200000, 200000, 100, 7500000, 500, 394, 3,
     0x7317, 1},
    {1, 1, 0x0000, 0xFFFF, 0x1555, 0x4000, 0x1555, 150000, 600000, 600000, 300, 7500000,
     AAA_NO_SHELLTIME, 170, 22, 0x7352, 1},
    {1, 1, 0x0000, 0xFFFF, 0x0E39, 0x4000, 0x1555, 60000, 550000, 800000, 600, 7500000,
     AAA_NO_SHELLTIME, 170, 22, 0x7352, 1},
    {1, 1, 0x0000, 0xFFFF, 0x1555, 0x4000, 0x1555, 150000, 1000000, 1000000, 1200, 7500000,
     AAA_NO_SHELLTIME, 170, 22, 0x7352, 1},
    {1, 1, 0x0000, 0xFFFF, 0x1555, 0x4000, 0x8000, 15000, 62000, 500000, 6000, 5000000,
     AAA_NO_SHELLTIME, 383, 4, 0, 1},
    {2, 2, 0xE000, 0x4000, 0xE000, 0x4000, 0x2000, -35000, 70000, 50000, 500, 7470000, 100, 257, 3,
     0x735B, 1},
    {2, 2, 0x6000, 0x4000, 0xF8E4, 0x4000, 0x2000, -10000, 50000, 50000, 500, 7470000, 100, 257, 3,
     0x735B, 1},
    {2, 2, 0x6000, 0x4000, 0xC71C, 0x4000, 0x2000, -50000, 60000, 50000, 500, 7470000, 100, 257, 3,
     0x735B, 1},
    {2, 1, 0x2000, 0xC000, 0xF8E4, 0x4000, 0x2000, -10000, 50000, 50000, 500, 8110000, 100, 257, 3,
     0x7359, 1},
}};

}  // namespace aa_params
