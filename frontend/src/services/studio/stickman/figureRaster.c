// Paints a figure's shapes into four premultiplied RGBA layers and writes the base out as the tile.
// Every shape is a set of closed contours whose coverage is the exact area each pixel has inside them
// (signed areas accumulated per row, then summed along it; overlapping contours of one shape join),
// composited with its colour: painted, erased, or erased and then painted.
//
// Commands (32-bit floats): 1 target mode r g b a contours {points x y ...} paints a shape;
// 2 target composites a layer over the base; 0 ends.
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))

typedef uint8_t u8;
typedef struct {
  int32_t lo, hi;
} Span;

enum { END = 0, SHAPE = 1, COMPOSITE = 2 };
enum { PAINT = 0, ERASE = 1, ERASE_PAINT = 2 };
enum { LAYERS = 4 };

static inline float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
static inline float floorf_(float v) { return __builtin_floorf(v); }
static inline float ceilf_(float v) { return __builtin_ceilf(v); }
static inline int mini(int a, int b) { return a < b ? a : b; }
static inline int maxi(int a, int b) { return a > b ? a : b; }

// Zeroes n bytes, sixteen at a time where it can (volatile, so that it is not turned into a memset call).
// x ÷ 255 rounded, for x in 0..65535.
static inline int div255(int x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

static void clear_bytes(u8 *p, int n) {
  while (n > 0 && ((uintptr_t)p & 15) != 0) {
    *(volatile u8 *)p++ = 0;
    n--;
  }
  volatile v128_t *v = (volatile v128_t *)p;
  for (; n >= 16; n -= 16) *v++ = wasm_i64x2_const(0, 0);
  p = (u8 *)v;
  while (n-- > 0) *(volatile u8 *)p++ = 0;
}

// The compiler may call memset; there is no C library.
void *memset(void *d, int c, unsigned long n) {
  volatile u8 *p = d;
  while (n--) *p++ = (u8)c;
  return d;
}

// One edge's signed areas added to the rows it crosses; x is kept to 0..w, which leaves the coverage
// inside the tile as it was.
static void edge(float *acc, int stride, int w, int h, Span *rows, float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  float dir = 1.0f;
  if (y0 > y1) {
    float t = x0;
    x0 = x1;
    x1 = t;
    t = y0;
    y0 = y1;
    y1 = t;
    dir = -1.0f;
  }
  if (y1 <= 0.0f || y0 >= (float)h) return;
  float dxdy = (x1 - x0) / (y1 - y0);
  float x = x0;
  int ys = 0;
  if (y0 < 0.0f) x -= y0 * dxdy;
  else ys = (int)y0;
  int ye = mini((int)ceilf_(y1), h);
  for (int y = ys; y < ye; y++) {
    float *line = acc + y * stride;
    float top = y0 > (float)y ? y0 : (float)y;
    float bottom = y1 < (float)(y + 1) ? y1 : (float)(y + 1);
    float dy = bottom - top;
    float xnext = x + dxdy * dy;
    float d = dy * dir;
    float xa = clampf(x < xnext ? x : xnext, 0.0f, (float)w);
    float xb = clampf(x < xnext ? xnext : x, 0.0f, (float)w);
    float xaf = floorf_(xa);
    int xai = (int)xaf;
    float xbc = ceilf_(xb);
    int xbi = (int)xbc;
    int hi;
    if (xbi <= xai + 1) {
      float xmf = 0.5f * (xa + xb) - xaf;
      line[xai] += d - d * xmf;
      line[xai + 1] += d * xmf;
      hi = xai + 1;
    } else {
      float s = 1.0f / (xb - xa);
      float x0f = xa - xaf;
      float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
      float x1f = xb - xbc + 1.0f;
      float am = 0.5f * s * x1f * x1f;
      line[xai] += d * a0;
      if (xbi == xai + 2) {
        line[xai + 1] += d * (1.0f - a0 - am);
      } else {
        float a1 = s * (1.5f - x0f);
        line[xai + 1] += d * (a1 - a0);
        for (int xi = xai + 2; xi < xbi - 1; xi++) line[xi] += d * s;
        float a2 = a1 + (float)(xbi - xai - 3) * s;
        line[xbi - 1] += d * (1.0f - a2 - am);
      }
      line[xbi] += d * am;
      hi = xbi;
    }
    if (xai < rows[y].lo) rows[y].lo = xai;
    if (hi > rows[y].hi) rows[y].hi = hi;
    x = xnext;
  }
}

// One pixel covered by the share k of a shape: whole, or in 256ths (erasing keeps 256 − c of what is
// there, painting adds the colour's c share).
static inline void cover(u8 *q, float k, int mode, const int *src, int alpha, uint32_t whole) {
  if (k >= 1.0f - 1.0f / 512.0f) {
    *(uint32_t *)q = whole;
    return;
  }
  int c = (int)(k * 256.0f + 0.5f);
  if (mode == PAINT && alpha == 255) {
    // an opaque colour over what is there: no erasing, and what stays is exactly 256 − c
    for (int i = 0; i < 4; i++) q[i] = (u8)((src[i] * c + q[i] * (256 - c) + 128) >> 8);
    return;
  }
  if (mode != PAINT)
    for (int i = 0; i < 4; i++) q[i] = (u8)((q[i] * (256 - c) + 128) >> 8);
  if (mode != ERASE) {
    int keep = 256 - div255(alpha * c);
    for (int i = 0; i < 4; i++) {
      int v = (src[i] * c + q[i] * keep + 128) >> 8;
      q[i] = (u8)(v > 255 ? 255 : v);
    }
  }
}

// Paints one shape; returns where the commands go on.
static const float *shape(const float *cmd, int w, int h, u8 **layers, Span **spans, float *acc, Span *rows) {
  int target = (int)cmd[0];
  int mode = (int)cmd[1];
  float r = cmd[2], g = cmd[3], b = cmd[4], a = cmd[5] / 255.0f;
  int contours = (int)cmd[6];
  cmd += 7;
  int stride = w + 2;
  float top = (float)h, bottom = 0.0f;
  const float *at = cmd;
  for (int c = 0; c < contours; c++) {
    int n = (int)at[0];
    const float *p = at + 1;
    for (int i = 0; i < n; i++) {
      float y = p[2 * i + 1];
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
    at = p + 2 * n;
  }
  int y0 = maxi(0, (int)floorf_(top));
  int y1 = mini(h, (int)ceilf_(bottom));
  for (int y = y0; y < y1; y++) rows[y] = (Span){w + 2, -1};
  at = cmd;
  for (int c = 0; c < contours; c++) {
    int n = (int)at[0];
    const float *p = at + 1;
    for (int i = 0; i < n; i++) {
      int j = i + 1 == n ? 0 : i + 1;
      edge(acc, stride, w, h, rows, p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
    }
    at = p + 2 * n;
  }
  u8 *layer = layers[target];
  Span *dirty = spans[target];
  // The colour premultiplied, 0..255 per channel, and as it lands where the shape covers a pixel whole.
  int alpha = (int)(a * 255.0f + 0.5f);
  int src[4] = {(int)(r * a + 0.5f), (int)(g * a + 0.5f), (int)(b * a + 0.5f), alpha};
  uint32_t whole = mode == ERASE ? 0u : (uint32_t)src[0] | (uint32_t)src[1] << 8 | (uint32_t)src[2] << 16 | (uint32_t)src[3] << 24;
  for (int y = y0; y < y1; y++) {
    Span row = rows[y];
    if (row.hi < row.lo) continue;
    float *line = acc + y * stride;
    u8 *px = layer + (y * w) * 4;
    float sum = 0.0f;
    int lo = w, hi = -1;
    int end = row.hi < w ? row.hi : w - 1;
    int x = row.lo;
    // four pixels at a time: the running sum by lanes, then whole, empty or mixed
    const v128_t zero = wasm_f32x4_splat(0.0f);
    const v128_t least = wasm_f32x4_splat(1.0f / 1024.0f);
    const v128_t full = wasm_f32x4_splat(1.0f - 1.0f / 512.0f);
    const v128_t wholes = wasm_u32x4_splat(whole);
    for (; x + 3 <= end; x += 4) {
      v128_t v = wasm_v128_load(line + x);
      wasm_v128_store(line + x, zero);
      v = wasm_f32x4_add(v, wasm_i32x4_shuffle(zero, v, 0, 4, 5, 6));
      v = wasm_f32x4_add(v, wasm_i32x4_shuffle(zero, v, 0, 1, 4, 5));
      v = wasm_f32x4_add(v, wasm_f32x4_splat(sum));
      sum = wasm_f32x4_extract_lane(v, 3);
      v128_t k = wasm_f32x4_abs(v);
      int some = wasm_i32x4_bitmask(wasm_f32x4_ge(k, least));
      if (some == 0) continue;
      if (x < lo) lo = x + __builtin_ctz(some);
      hi = x + 31 - __builtin_clz(some);
      if (wasm_i32x4_bitmask(wasm_f32x4_ge(k, full)) == 15) {
        wasm_v128_store(px + 4 * x, wholes);
        continue;
      }
      float ks[4];
      wasm_v128_store(ks, k);
      for (int i = 0; i < 4; i++)
        if (ks[i] >= 1.0f / 1024.0f) cover(px + 4 * (x + i), ks[i], mode, src, alpha, whole);
    }
    for (; x <= end; x++) {
      sum += line[x];
      line[x] = 0.0f;
      float k = sum < 0.0f ? -sum : sum;
      if (k < 1.0f / 1024.0f) continue;
      if (x < lo) lo = x;
      hi = x;
      cover(px + 4 * x, k, mode, src, alpha, whole);
    }
    for (; x <= row.hi; x++) line[x] = 0.0f;
    if (hi >= lo) {
      if (lo < dirty[y].lo) dirty[y].lo = lo;
      if (hi > dirty[y].hi) dirty[y].hi = hi;
    }
  }
  return at;
}

// A pixel drawn over another, premultiplied.
static inline void over(u8 *q, const u8 *p) {
  int sa = p[3];
  if (sa == 0) return;
  int m = 255 - sa;
  for (int i = 0; i < 4; i++) q[i] = (u8)(p[i] + div255(q[i] * m));
}

// A layer drawn over the base with source-over.
static void composite(int w, int h, u8 *base, Span *baseSpans, const u8 *layer, const Span *spans) {
  for (int y = 0; y < h; y++) {
    Span s = spans[y];
    if (s.hi < s.lo) continue;
    const u8 *src = layer + (y * w) * 4;
    u8 *dst = base + (y * w) * 4;
    int x = s.lo;
    for (; x + 3 <= s.hi; x += 4) {
      v128_t p = wasm_v128_load(src + 4 * x);
      v128_t a = wasm_u32x4_shr(p, 24);
      if (wasm_i32x4_bitmask(wasm_i32x4_eq(a, wasm_i32x4_splat(0))) == 15) continue;
      if (wasm_i32x4_bitmask(wasm_i32x4_eq(a, wasm_i32x4_splat(255))) == 15) {
        wasm_v128_store(dst + 4 * x, p);
        continue;
      }
      for (int i = 0; i < 4; i++) over(dst + 4 * (x + i), src + 4 * (x + i));
    }
    for (; x <= s.hi; x++) over(dst + 4 * x, src + 4 * x);
    if (s.lo < baseSpans[y].lo) baseSpans[y].lo = s.lo;
    if (s.hi > baseSpans[y].hi) baseSpans[y].hi = s.hi;
  }
}

// The base with straight alpha into `out`, as image data holds it: each row cleared outside the base's span.
static void straight(int w, int h, const u8 *base, const Span *spans, u8 *out) {
  for (int y = 0; y < h; y++) {
    Span s = spans[y];
    const u8 *row = base + (y * w) * 4;
    u8 *o = out + (y * w) * 4;
    if (s.hi < s.lo) {
      clear_bytes(o, w * 4);
      continue;
    }
    clear_bytes(o, s.lo * 4);
    clear_bytes(o + (s.hi + 1) * 4, (w - s.hi - 1) * 4);
    for (int x = s.lo; x <= s.hi; x++) {
      const u8 *p = row + 4 * x;
      u8 *t = o + 4 * x;
      int a = p[3];
      if (a == 255 || a == 0) {
        *(uint32_t *)t = *(const uint32_t *)p;
        continue;
      }
      // c × 255 ÷ a rounded, by a reciprocal in 16 fractional bits
      uint32_t inv = ((255u << 16) + (uint32_t)a / 2) / (uint32_t)a;
      for (int i = 0; i < 3; i++) {
        uint32_t v = (p[i] * inv + 32768u) >> 16;
        t[i] = (u8)(v > 255 ? 255 : v);
      }
      t[3] = (u8)a;
    }
  }
}

// Runs the commands on the w × h layers (zero on entry, zero again on return) and writes the base out.
EXPORT void raster_run(const float *cmd, int w, int h, u8 *pixels, float *acc, Span *spanMemory, u8 *out) {
  u8 *layers[LAYERS];
  Span *spans[LAYERS];
  for (int i = 0; i < LAYERS; i++) {
    layers[i] = pixels + (long)i * w * h * 4;
    spans[i] = spanMemory + i * h;
    for (int y = 0; y < h; y++) spans[i][y] = (Span){w, -1};
  }
  Span *rows = spanMemory + LAYERS * h;
  for (;;) {
    int kind = (int)cmd[0];
    if (kind == SHAPE) {
      cmd = shape(cmd + 1, w, h, layers, spans, acc, rows);
    } else if (kind == COMPOSITE) {
      int target = (int)cmd[1];
      if (target > 0 && target < LAYERS) composite(w, h, layers[0], spans[0], layers[target], spans[target]);
      cmd += 2;
    } else {
      break;
    }
  }
  straight(w, h, layers[0], spans[0], out);
  for (int i = 0; i < LAYERS; i++)
    for (int y = 0; y < h; y++)
      if (spans[i][y].hi >= spans[i][y].lo) clear_bytes(layers[i] + (y * w + spans[i][y].lo) * 4, (spans[i][y].hi - spans[i][y].lo + 1) * 4);
}
