// Dilation and erosion of byte images by a k × k square (anchor at its centre, outside never winning), for
// WebAssembly with SIMD, in one sweep down the image. Along rows, every window of k is two overlapping spans
// of 2^j, the spans of 2, 4, … built in place; down columns, whole rows are combined block by block.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))
// The filters are inlined into one function for the maximum and one for the minimum, so that no loop picks
// between the two; fills and copies stay calls (inlined, they would become calls of a memset or memcpy that
// the module does not have).
#define INLINE static inline __attribute__((always_inline))
#define CALL static __attribute__((noinline))

INLINE v128_t pick(v128_t a, v128_t b, int isMax) { return isMax ? wasm_u8x16_max(a, b) : wasm_u8x16_min(a, b); }

CALL void fill(uint8_t *p, int n, uint8_t v) {
  const v128_t splat = wasm_u8x16_splat(v);
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(p + i, splat);
  for (; i < n; i++) ((volatile uint8_t *)p)[i] = v;
}

CALL void copy(uint8_t *d, const uint8_t *s, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(d + i, wasm_v128_load(s + i));
  for (; i < n; i++) d[i] = s[i];
}

static int spanOf(int k) {
  int span = 1;
  while (span * 2 <= k) span *= 2;
  return span;
}

// One row filtered along its length: `line` holds the row padded to w + k − 1 samples plus slack of the pad
// value, worked in place; line[i] becomes the extreme of line[i .. i + 2s − 1] for s = 1, 2, … below the span.
INLINE void filterRow(const uint8_t *src, uint8_t *out, int w, int k, int isMax, uint8_t *line) {
  const int c = (k - 1) / 2, total = w + k - 1, span = spanOf(k), pad = isMax ? 0 : 255;
  copy(line + c, src, w);
  for (int s = 1; s < span; s *= 2) {
    const int n = total - s;
    for (int i = 0; i < n; i += 16) wasm_v128_store(line + i, pick(wasm_v128_load(line + i), wasm_v128_load(line + i + s), isMax));
  }
  const int far = k - span;
  int x = 0;
  for (; x + 16 <= w; x += 16) wasm_v128_store(out + x, pick(wasm_v128_load(line + x), wasm_v128_load(line + x + far), isMax));
  for (; x < w; x++) {
    const uint8_t a = line[x], b = line[x + far];
    out[x] = isMax ? (a > b ? a : b) : (a < b ? a : b);
  }
  // The pad value again where the spans ran over it.
  fill(line, c, pad);
  fill(line + c + w, total + 64 - c - w, pad);
}

// d = the extreme of a and b, over n bytes.
INLINE void pickRows(uint8_t *d, const uint8_t *a, const uint8_t *b, int n, int isMax) {
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(d + i, pick(wasm_v128_load(a + i), wasm_v128_load(b + i), isMax));
  for (; i < n; i++) d[i] = isMax ? (a[i] > b[i] ? a[i] : b[i]) : (a[i] < b[i] ? a[i] : b[i]);
}

// The 3 × 3 window directly: each row's windows of three straight from the source (the ends, where a neighbour
// is outside, one at a time), then each output row the extreme of three filtered rows, kept in a ring of three.
// Source rows are read before the output row above them is written, so dst may be src. `scratch` holds the pad
// row and the ring.
INLINE uint8_t pick1(uint8_t a, uint8_t b, int isMax) { return isMax ? (a > b ? a : b) : (a < b ? a : b); }

INLINE void pass3(const uint8_t *src, uint8_t *dst, uint8_t *scratch, int w, int h, int isMax) {
  const int stride = (w + 15) & ~15;
  uint8_t *padRow = scratch, *ring = padRow + stride;
  fill(padRow, w, isMax ? 0 : 255);
  int filtered = 0;
  for (int y = 0; y < h; y++) {
    const int need = y + 2 < h ? y + 2 : h;
    for (; filtered < need; filtered++) {
      const uint8_t *in = src + filtered * w;
      uint8_t *out = ring + (filtered % 3) * stride;
      out[0] = w > 1 ? pick1(in[0], in[1], isMax) : in[0];
      int x = 1;
      for (; x + 17 <= w; x += 16) {
        const v128_t m = pick(wasm_v128_load(in + x - 1), wasm_v128_load(in + x), isMax);
        wasm_v128_store(out + x, pick(m, wasm_v128_load(in + x + 1), isMax));
      }
      for (; x < w - 1; x++) out[x] = pick1(pick1(in[x - 1], in[x], isMax), in[x + 1], isMax);
      if (w > 1) out[w - 1] = pick1(in[w - 2], in[w - 1], isMax);
    }
    const uint8_t *up = y > 0 ? ring + ((y - 1) % 3) * stride : padRow;
    const uint8_t *mid = ring + (y % 3) * stride;
    const uint8_t *down = y + 1 < h ? ring + ((y + 1) % 3) * stride : padRow;
    uint8_t *out = dst + y * w;
    int x = 0;
    for (; x + 16 <= w; x += 16) {
      const v128_t m = pick(wasm_v128_load(up + x), wasm_v128_load(mid + x), isMax);
      wasm_v128_store(out + x, pick(m, wasm_v128_load(down + x), isMax));
    }
    for (; x < w; x++) out[x] = pick1(pick1(up[x], mid[x], isMax), down[x], isMax);
  }
}

// Down the columns, whole rows at a time (van Herk–Gil-Werman), over rows filtered along their length as they
// are first needed: the padded rows are cut into blocks of k; output row y is the extreme of the suffix of its
// block from y and the prefix of the next block up to y + k − 1. A block needs 2k − 1 filtered rows, kept in a
// ring of that many; every source row is read before an output row at or below it is written, so dst may be src.
// `suffix` holds k rows, `prefix`, `padRow` and `line` one each, `ring` 2k − 1; rows are `stride` apart.
INLINE void pass(const uint8_t *src, uint8_t *dst, uint8_t *scratch, int w, int h, int k, int isMax) {
  if (k == 3) {
    pass3(src, dst, scratch, w, h, isMax);
    return;
  }
  const int c = (k - 1) / 2, stride = (w + 15) & ~15, slots = 2 * k - 1;
  uint8_t *suffix = scratch, *prefix = suffix + k * stride, *padRow = prefix + stride, *line = padRow + stride;
  uint8_t *ring = line + ((w + k - 1 + 64 + 15) & ~15);
  fill(padRow, w, isMax ? 0 : 255);
  fill(line, w + k - 1 + 64, isMax ? 0 : 255);
  int filtered = 0; // rows of src filtered so far
#define ROW(i) ((i) - c >= 0 && (i) - c < h ? ring + (((i) - c) % slots) * stride : padRow)
  for (int b0 = 0; b0 < h; b0 += k) {
    int need = b0 + 2 * k - 1 - c;
    if (need > h) need = h;
    for (; filtered < need; filtered++) filterRow(src + filtered * w, ring + (filtered % slots) * stride, w, k, isMax, line);
    copy(suffix + (k - 1) * stride, ROW(b0 + k - 1), w);
    for (int j = k - 2; j >= 0; j--) pickRows(suffix + j * stride, ROW(b0 + j), suffix + (j + 1) * stride, w, isMax);
    copy(dst + b0 * w, suffix, w);
    for (int j = 1; j < k && b0 + j < h; j++) {
      const uint8_t *r = ROW(b0 + k + j - 1);
      if (j == 1) copy(prefix, r, w);
      else pickRows(prefix, prefix, r, w, isMax);
      pickRows(dst + (b0 + j) * w, suffix + j * stride, prefix, w, isMax);
    }
  }
#undef ROW
}

// Bytes of scratch the filter needs after the images.
EXPORT int morphScratch(int w, int h, int k) {
  const int stride = (w + 15) & ~15;
  return (3 * k + 1) * stride + ((w + k - 1 + 64 + 15) & ~15) + 16;
}

// op: 0 dilate, 1 erode, 2 close (erode of the dilation). src and dst are w × h (dst may be src); scratch is
// morphScratch(w, h, k) bytes.
CALL void dilatePass(const uint8_t *src, uint8_t *dst, uint8_t *scratch, int w, int h, int k) { pass(src, dst, scratch, w, h, k, 1); }
CALL void erodePass(const uint8_t *src, uint8_t *dst, uint8_t *scratch, int w, int h, int k) { pass(src, dst, scratch, w, h, k, 0); }

EXPORT void morph(const uint8_t *src, uint8_t *dst, uint8_t *scratch, int w, int h, int k, int op) {
  if (op == 1) {
    erodePass(src, dst, scratch, w, h, k);
    return;
  }
  dilatePass(src, dst, scratch, w, h, k);
  if (op == 2) erodePass(dst, dst, scratch, w, h, k);
}
