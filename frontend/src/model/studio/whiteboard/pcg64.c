// PCG64 (XSL-RR, 128-bit LCG) steps for WebAssembly, a block at a time: the generator's state and increment
// come in as four 64-bit words (state low, high; increment low, high) and the state goes back in their place.
// Each step writes two 32-bit words: the output's low and high half. A null `out` only advances the state.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3, imported memory).
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

static const uint64_t M_HI = 0x2360ED051FC65DA4ull, M_LO = 0x4385DF649FCCF645ull;

static inline uint64_t mulhi(uint64_t a, uint64_t b) {
  const uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
  return p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

EXPORT void steps(uint64_t *gen, uint32_t *out, int n) {
  uint64_t lo = gen[0], hi = gen[1];
  const uint64_t incLo = gen[2], incHi = gen[3];
  for (int i = 0; i < n; i++) {
    const uint64_t low = lo * M_LO;
    uint64_t high = mulhi(lo, M_LO) + lo * M_HI + hi * M_LO;
    lo = low + incLo;
    high += incHi + (lo < low);
    hi = high;
    const uint64_t x = hi ^ lo;
    const unsigned rot = (unsigned)(hi >> 58);
    const uint64_t r = (x >> rot) | (x << ((64 - rot) & 63));
    if (out) {
      out[2 * i] = (uint32_t)r;
      out[2 * i + 1] = (uint32_t)(r >> 32);
    }
  }
  gen[0] = lo;
  gen[1] = hi;
}
