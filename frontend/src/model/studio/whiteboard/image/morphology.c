// Dilation and erosion of byte images by a k × k square (anchor at its centre, outside never winning), for
// WebAssembly with SIMD. Each axis takes the maximum (or minimum) of every window of k by the doubling of
// spans: spans of 2, 4, … 2^j are built in place, and a window of k is two overlapping spans of 2^j.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))
#define STRIP 64 // columns worked at once by the column pass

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

// The same down the columns, a strip of STRIP columns at a time: `strip` holds (h + k − 1 + 1) rows of STRIP.
static void columns(const uint8_t *src, uint8_t *dst, int w, int h, int k, int isMax, uint8_t *strip) {
  const int c = (k - 1) / 2, total = h + k - 1, span = spanOf(k), far = k - span;
  const uint8_t pad = isMax ? 0 : 255;
  for (int x0 = 0; x0 < w; x0 += STRIP) {
    const int sw = w - x0 < STRIP ? w - x0 : STRIP;
    fill(strip, c * STRIP, pad);
    for (int y = 0; y < h; y++) {
      uint8_t *row = strip + (c + y) * STRIP;
      if (sw == STRIP) copy(row, src + y * w + x0, STRIP);
      else {
        copy(row, src + y * w + x0, sw);
        fill(row + sw, STRIP - sw, pad);
      }
    }
    fill(strip + (c + h) * STRIP, (total - c - h) * STRIP, pad);
    for (int s = 1; s < span; s *= 2) {
      const int n = (total - s) * STRIP, off = s * STRIP;
      for (int i = 0; i < n; i += 16) wasm_v128_store(strip + i, pick(wasm_v128_load(strip + i), wasm_v128_load(strip + i + off), isMax));
    }
    for (int y = 0; y < h; y++) {
      const uint8_t *a = strip + y * STRIP, *b = strip + (y + far) * STRIP;
      uint8_t *out = dst + y * w + x0;
      if (sw == STRIP) {
        for (int i = 0; i < STRIP; i += 16) wasm_v128_store(out + i, pick(wasm_v128_load(a + i), wasm_v128_load(b + i), isMax));
      } else {
        for (int i = 0; i < sw; i++) out[i] = isMax ? (a[i] > b[i] ? a[i] : b[i]) : (a[i] < b[i] ? a[i] : b[i]);
      }
    }
  }
}

// Bytes of scratch the filter needs after the images.
EXPORT int morphScratch(int w, int h, int k) {
  const int line = w + k - 1 + 64, strip = (h + k) * STRIP;
  return (line > strip ? line : strip) + 16;
}

// op: 0 dilate, 1 erode, 2 close (erode of the dilation). src and dst are w × h; tmp is another w × h;
// scratch is morphScratch(w, h, k) bytes.
EXPORT void morph(const uint8_t *src, uint8_t *dst, uint8_t *tmp, uint8_t *scratch, int w, int h, int k, int op) {
  const int first = op != 1;
  rows(src, tmp, w, h, k, first, scratch);
  columns(tmp, dst, w, h, k, first, scratch);
  if (op == 2) {
    rows(dst, tmp, w, h, k, 0, scratch);
    columns(tmp, dst, w, h, k, 0, scratch);
  }
}
