// The two passes of a convolution resize for WebAssembly with SIMD: per output sample, source samples times
// 22-bit integer weights summed from 2^21, shifted right by 22 and clamped to 0..255.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))
#define BITS 22
#define HALF (1 << (BITS - 1))

// The compiler may call memset; there is no C library.
void *memset(void *d, int c, unsigned long n) {
  volatile uint8_t *p = d;
  while (n--) *p++ = (uint8_t)c;
  return d;
}

static inline uint8_t clip8(int32_t v) {
  v >>= BITS;
  return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v;
}

// Four sums to four bytes, each shifted and clamped.
static inline v128_t pack4(v128_t s) {
  const v128_t w = wasm_i16x8_narrow_i32x4(wasm_i32x4_shr(s, BITS), wasm_i32x4_splat(0));
  return wasm_u8x16_narrow_i16x8(w, w);
}

// Rows of `ch` interleaved channels, srcW wide, to outW wide. first/count/weights: per output column its first
// source column, the number of taps and `taps` weights.
EXPORT void horizontal(const uint8_t *src, uint8_t *dst, int srcW, int rows, int ch, int outW, const int32_t *first,
                       const int32_t *count, const int32_t *weights, int taps) {
  for (int y = 0; y < rows; y++) {
    const uint8_t *row = src + y * srcW * ch;
    uint8_t *out = dst + y * outW * ch;
    if (ch == 4) {
      for (int x = 0; x < outW; x++) {
        const uint8_t *p = row + first[x] * 4;
        const int32_t *w = weights + x * taps;
        v128_t s = wasm_i32x4_splat(HALF);
        for (int t = 0; t < count[x]; t++, p += 4) {
          const v128_t px = wasm_u32x4_extend_low_u16x8(wasm_u16x8_extend_low_u8x16(wasm_v128_load32_zero(p)));
          s = wasm_i32x4_add(s, wasm_i32x4_mul(px, wasm_i32x4_splat(w[t])));
        }
        wasm_v128_store32_lane(out + x * 4, pack4(s), 0);
      }
      continue;
    }
    for (int x = 0; x < outW; x++) {
      const int32_t *w = weights + x * taps;
      for (int b = 0; b < ch; b++) {
        const uint8_t *p = row + first[x] * ch + b;
        int32_t s = HALF;
        for (int t = 0; t < count[x]; t++, p += ch) s += *p * w[t];
        out[x * ch + b] = clip8(s);
      }
    }
  }
}

// Columns: each output row sums `count` source rows (from first − rowShift) of `stride` bytes.
EXPORT void vertical(const uint8_t *src, uint8_t *dst, int stride, int outH, int rowShift, const int32_t *first,
                     const int32_t *count, const int32_t *weights, int taps) {
  for (int y = 0; y < outH; y++) {
    const uint8_t *base = src + (first[y] - rowShift) * stride;
    const int32_t *w = weights + y * taps;
    const int n = count[y];
    uint8_t *out = dst + y * stride;
    int i = 0;
    for (; i + 16 <= stride; i += 16) {
      v128_t s0 = wasm_i32x4_splat(HALF), s1 = s0, s2 = s0, s3 = s0;
      const uint8_t *p = base + i;
      for (int t = 0; t < n; t++, p += stride) {
        const v128_t v = wasm_v128_load(p), k = wasm_i32x4_splat(w[t]);
        const v128_t lo = wasm_u16x8_extend_low_u8x16(v), hi = wasm_u16x8_extend_high_u8x16(v);
        s0 = wasm_i32x4_add(s0, wasm_i32x4_mul(wasm_u32x4_extend_low_u16x8(lo), k));
        s1 = wasm_i32x4_add(s1, wasm_i32x4_mul(wasm_u32x4_extend_high_u16x8(lo), k));
        s2 = wasm_i32x4_add(s2, wasm_i32x4_mul(wasm_u32x4_extend_low_u16x8(hi), k));
        s3 = wasm_i32x4_add(s3, wasm_i32x4_mul(wasm_u32x4_extend_high_u16x8(hi), k));
      }
      const v128_t a = wasm_i16x8_narrow_i32x4(wasm_i32x4_shr(s0, BITS), wasm_i32x4_shr(s1, BITS));
      const v128_t b = wasm_i16x8_narrow_i32x4(wasm_i32x4_shr(s2, BITS), wasm_i32x4_shr(s3, BITS));
      wasm_v128_store(out + i, wasm_u8x16_narrow_i16x8(a, b));
    }
    for (; i < stride; i++) {
      int32_t s = HALF;
      const uint8_t *p = base + i;
      for (int t = 0; t < n; t++, p += stride) s += *p * w[t];
      out[i] = clip8(s);
    }
  }
}
