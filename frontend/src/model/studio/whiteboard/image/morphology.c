// Dilation and erosion of byte images by a k × k square (anchor at its centre, outside never winning), for
// WebAssembly with SIMD. Along rows, every window of k is two overlapping spans of 2^j, the spans of 2, 4, …
// built in place; down columns, whole rows are combined block by block.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))

static inline v128_t pick(v128_t a, v128_t b, int isMax) { return isMax ? wasm_u8x16_max(a, b) : wasm_u8x16_min(a, b); }

static inline void fill(uint8_t *p, int n, uint8_t v) {
  const v128_t splat = wasm_u8x16_splat(v);
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(p + i, splat);
  for (; i < n; i++) ((volatile uint8_t *)p)[i] = v;
}

static inline void copy(uint8_t *d, const uint8_t *s, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(d + i, wasm_v128_load(s + i));
  for (; i < n; i++) d[i] = s[i];
}

static int spanOf(int k) {
  int span = 1;
  while (span * 2 <= k) span *= 2;
  return span;
}

// Along each row: `line` holds the row padded to w + k − 1 samples, plus slack of the pad value, worked in place.
static void rows(const uint8_t *src, uint8_t *dst, int w, int h, int k, int isMax, uint8_t *line) {
  const int c = (k - 1) / 2, total = w + k - 1, span = spanOf(k), pad = isMax ? 0 : 255;
  fill(line, total + 64, pad);
  for (int y = 0; y < h; y++) {
    copy(line + c, src + y * w, w);
    // line[i] becomes the extreme of line[i .. i + s·2 − 1]; slack past `total` holds the pad value.
    for (int s = 1; s < span; s *= 2) {
      const int n = total - s;
      for (int i = 0; i < n; i += 16) wasm_v128_store(line + i, pick(wasm_v128_load(line + i), wasm_v128_load(line + i + s), isMax));
    }
    uint8_t *out = dst + y * w;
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
}

// d = the extreme of a and b, over n bytes.
static inline void pickRows(uint8_t *d, const uint8_t *a, const uint8_t *b, int n, int isMax) {
  int i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(d + i, pick(wasm_v128_load(a + i), wasm_v128_load(b + i), isMax));
  for (; i < n; i++) d[i] = isMax ? (a[i] > b[i] ? a[i] : b[i]) : (a[i] < b[i] ? a[i] : b[i]);
}

// Down the columns, whole rows at a time (van Herk–Gil-Werman): the padded rows are cut into blocks of k; output
// row y is the extreme of the suffix of its block from y and the prefix of the next block up to y + k − 1.
// `suffix` holds k rows; `prefix` and `padRow` one each.
static void columns(const uint8_t *src, uint8_t *dst, int w, int h, int k, int isMax, uint8_t *suffix, uint8_t *prefix, uint8_t *padRow) {
  const int c = (k - 1) / 2;
  fill(padRow, w, isMax ? 0 : 255);
#define ROW(i) ((i) - c >= 0 && (i) - c < h ? src + ((i) - c) * w : padRow)
  for (int b0 = 0; b0 < h; b0 += k) {
    copy(suffix + (k - 1) * w, ROW(b0 + k - 1), w);
    for (int j = k - 2; j >= 0; j--) pickRows(suffix + j * w, ROW(b0 + j), suffix + (j + 1) * w, w, isMax);
    copy(dst + b0 * w, suffix, w);
    for (int j = 1; j < k && b0 + j < h; j++) {
      const uint8_t *r = ROW(b0 + k + j - 1);
      if (j == 1) copy(prefix, r, w);
      else pickRows(prefix, prefix, r, w, isMax);
      pickRows(dst + (b0 + j) * w, suffix + j * w, prefix, w, isMax);
    }
  }
#undef ROW
}

// Bytes of scratch the filter needs after the images.
EXPORT int morphScratch(int w, int h, int k) {
  const int line = w + k - 1 + 64, rows = (k + 2) * (w + 16);
  return (line > rows ? line : rows) + 16;
}

static void pass(const uint8_t *src, uint8_t *dst, uint8_t *tmp, uint8_t *scratch, int w, int h, int k, int isMax) {
  rows(src, tmp, w, h, k, isMax, scratch);
  const int stride = w + 16;
  columns(tmp, dst, w, h, k, isMax, scratch, scratch + k * stride, scratch + (k + 1) * stride);
}

// op: 0 dilate, 1 erode, 2 close (erode of the dilation). src and dst are w × h; tmp is another w × h;
// scratch is morphScratch(w, h, k) bytes.
EXPORT void morph(const uint8_t *src, uint8_t *dst, uint8_t *tmp, uint8_t *scratch, int w, int h, int k, int op) {
  if (op == 1) {
    pass(src, dst, tmp, scratch, w, h, k, 0);
    return;
  }
  pass(src, dst, tmp, scratch, w, h, k, 1);
  // The row pass reads each row whole before writing it, so the dilation can be eroded where it lies.
  if (op == 2) pass(dst, dst, tmp, scratch, w, h, k, 0);
}
