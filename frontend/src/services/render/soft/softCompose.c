// Composes one frame of plain layers on the processor, for WebAssembly with SIMD: a background colour, then
// pictures (I420 planes or premultiplied RGBA) and colour rectangles, each axis-aligned with its scale,
// crop, flip and opacity, drawn over what lies beneath; out as tightly packed I420.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#include <stdint.h>
#include <wasm_simd128.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_WIDTH 8192

enum { PLANES = 0, RGBA = 1, COLOUR = 2 };

// One layer, as the page lays it out: 32-bit fields in this order.
typedef struct {
  int32_t kind;
  int32_t x0, y0, x1, y1;     // output pixels drawn, ends excluded
  int32_t u0, v0;             // source position of pixel (x0, y0)'s centre less half a pixel, 16.16
  int32_t du, dv;             // source step per output pixel, 16.16 (negative when mirrored)
  int32_t cx0, cy0, cx1, cy1; // source pixels that may be read (the crop), ends excluded
  int32_t alpha;              // opacity, 0 to 256
  int32_t p0, p1, p2;         // Y, U, V planes (stride = source width, half for U and V); RGBA; or 0xRRGGBB
  int32_t stride;             // source width in pixels
  int32_t k[12];              // R, G, B rows over (Y, U, V, 1), scaled by 1024 (for PLANES)
} Layer;

// Rows of the frame (two) and of the layer being drawn, in the caller's scratch memory.
static int16_t *rr[2], *gg[2], *bb[2];
static int16_t *sr, *sg, *sb, *sa;
static uint8_t *su, *sv; // chroma under each pixel of the layer's row

static inline int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
static inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
static inline int div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Bilinear read of an 8-bit plane at (s, t) in 16.16 (integers are sample centres), clamped to the box.
static inline int sample(const uint8_t *plane, int stride, int s, int t, int x0, int y0, int x1, int y1) {
  int i = s >> 16, j = t >> 16, fx = (s >> 8) & 255, fy = (t >> 8) & 255;
  int ia = clamp(i, x0, x1), ib = clamp(i + 1, x0, x1), ja = clamp(j, y0, y1), jb = clamp(j + 1, y0, y1);
  const uint8_t *ra = plane + ja * stride, *rb = plane + jb * stride;
  int top = ra[ia] * (256 - fx) + ra[ib] * fx, bottom = rb[ia] * (256 - fx) + rb[ib] * fx;
  return (top * (256 - fy) + bottom * fy + 32768) >> 16;
}

// One colour channel of four pixels: clamp((ky·y + ku·u + kv·v + k1) >> 10, 0, 255).
static inline v128_t channel4(v128_t y, v128_t u, v128_t v, const int32_t *k) {
  v128_t c = wasm_i32x4_add(wasm_i32x4_mul(y, wasm_i32x4_splat(k[0])), wasm_i32x4_mul(u, wasm_i32x4_splat(k[1])));
  c = wasm_i32x4_add(c, wasm_i32x4_add(wasm_i32x4_mul(v, wasm_i32x4_splat(k[2])), wasm_i32x4_splat(k[3] + 512)));
  return wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(c, 10), wasm_i32x4_splat(0)), wasm_i32x4_splat(255));
}

// Sixteen pixels from their luma and chroma.
static inline void rgb16(const uint8_t *y, const uint8_t *u, const uint8_t *v, const int32_t *k, int16_t *r, int16_t *g, int16_t *b) {
  const v128_t Y = wasm_v128_load(y), U = wasm_v128_load(u), V = wasm_v128_load(v);
  for (int half = 0; half < 2; half++) {
    const v128_t y8 = half ? wasm_u16x8_extend_high_u8x16(Y) : wasm_u16x8_extend_low_u8x16(Y);
    const v128_t u8 = half ? wasm_u16x8_extend_high_u8x16(U) : wasm_u16x8_extend_low_u8x16(U);
    const v128_t v8 = half ? wasm_u16x8_extend_high_u8x16(V) : wasm_u16x8_extend_low_u8x16(V);
    const v128_t ya = wasm_u32x4_extend_low_u16x8(y8), yb = wasm_u32x4_extend_high_u16x8(y8);
    const v128_t ua = wasm_u32x4_extend_low_u16x8(u8), ub = wasm_u32x4_extend_high_u16x8(u8);
    const v128_t va = wasm_u32x4_extend_low_u16x8(v8), vb = wasm_u32x4_extend_high_u16x8(v8);
    wasm_v128_store(r + 8 * half, wasm_i16x8_narrow_i32x4(channel4(ya, ua, va, k), channel4(yb, ub, vb, k)));
    wasm_v128_store(g + 8 * half, wasm_i16x8_narrow_i32x4(channel4(ya, ua, va, k + 4), channel4(yb, ub, vb, k + 4)));
    wasm_v128_store(b + 8 * half, wasm_i16x8_narrow_i32x4(channel4(ya, ua, va, k + 8), channel4(yb, ub, vb, k + 8)));
  }
}

static inline void toRgb(const int32_t *k, int y, int u, int v, int16_t *r, int16_t *g, int16_t *b) {
  *r = (int16_t)clamp255((k[0] * y + k[1] * u + k[2] * v + k[3] + 512) >> 10);
  *g = (int16_t)clamp255((k[4] * y + k[5] * u + k[6] * v + k[7] + 512) >> 10);
  *b = (int16_t)clamp255((k[8] * y + k[9] * u + k[10] * v + k[11] + 512) >> 10);
}

// The layer's premultiplied colour and coverage (0 to 255) for output row y, pixels [from, to).
static void layerRow(const Layer *l, int y, int from, int to) {
  const int t = l->v0 + l->dv * (y - l->y0);
  const int n = to - from;
  if (l->kind == COLOUR) {
    const int r = (l->p0 >> 16) & 255, g = (l->p0 >> 8) & 255, b = l->p0 & 255;
    for (int x = 0; x < n; x++) { sr[x] = (int16_t)r; sg[x] = (int16_t)g; sb[x] = (int16_t)b; sa[x] = 255; }
    return;
  }
  const int s0 = l->u0 + l->du * (from - l->x0);
  if (l->kind == RGBA) {
    const uint8_t *p = (const uint8_t *)(intptr_t)l->p0;
    const int stride = l->stride * 4;
    for (int x = 0; x < n; x++) {
      const int s = s0 + l->du * x;
      int i = s >> 16, j = t >> 16, fx = (s >> 8) & 255, fy = (t >> 8) & 255;
      int ia = clamp(i, l->cx0, l->cx1 - 1), ib = clamp(i + 1, l->cx0, l->cx1 - 1);
      int ja = clamp(j, l->cy0, l->cy1 - 1), jb = clamp(j + 1, l->cy0, l->cy1 - 1);
      const uint8_t *a = p + ja * stride, *b = p + jb * stride;
      int16_t *out[4] = {&sr[x], &sg[x], &sb[x], &sa[x]};
      for (int c = 0; c < 4; c++) {
        int top = a[ia * 4 + c] * (256 - fx) + a[ib * 4 + c] * fx, bottom = b[ia * 4 + c] * (256 - fx) + b[ib * 4 + c] * fx;
        *out[c] = (int16_t)((top * (256 - fy) + bottom * fy + 32768) >> 16);
      }
    }
    return;
  }
  const uint8_t *Y = (const uint8_t *)(intptr_t)l->p0, *U = (const uint8_t *)(intptr_t)l->p1, *V = (const uint8_t *)(intptr_t)l->p2;
  const int cstride = l->stride / 2;
  const int cx0 = l->cx0 / 2, cy0 = l->cy0 / 2, cx1 = (l->cx1 + 1) / 2 - 1, cy1 = (l->cy1 + 1) / 2 - 1;
  for (int x = 0; x < n; x++) sa[x] = 255;
  if (l->du == 65536 && l->dv == 65536 && (s0 & 0xffff) == 0 && (t & 0xffff) == 0) {
    // One source pixel an output pixel: luma as it is; chroma filtered as elsewhere (samples between each
    // pair of luma samples), a quarter and three quarters from its two nearest samples each way.
    const int j = clamp(t >> 16, l->cy0, l->cy1 - 1), i0 = s0 >> 16;
    const int cj = clamp(j >> 1, cy0, cy1), cn = clamp(j & 1 ? cj + 1 : cj - 1, cy0, cy1);
    const uint8_t *yr = Y + j * l->stride;
    const uint8_t *ua = U + cj * cstride, *ub = U + cn * cstride, *va = V + cj * cstride, *vb = V + cn * cstride;
    for (int x = 0; x < n; x++) {
      const int i = clamp(i0 + x, l->cx0, l->cx1 - 1), ci = clamp(i >> 1, cx0, cx1), ni = clamp(i & 1 ? ci + 1 : ci - 1, cx0, cx1);
      su[x] = (uint8_t)((9 * ua[ci] + 3 * (ua[ni] + ub[ci]) + ub[ni] + 8) >> 4);
      sv[x] = (uint8_t)((9 * va[ci] + 3 * (va[ni] + vb[ci]) + vb[ni] + 8) >> 4);
    }
    // Reads stay inside the crop: pixels past it (only ever at its edges) repeat the edge.
    const int lo = clamp(l->cx0 - i0, 0, n), hi = clamp(l->cx1 - i0, lo, n);
    const int32_t *k = l->k;
    for (int x = 0; x < lo; x++) toRgb(k, yr[l->cx0], su[x], sv[x], &sr[x], &sg[x], &sb[x]);
    for (int x = hi; x < n; x++) toRgb(k, yr[l->cx1 - 1], su[x], sv[x], &sr[x], &sg[x], &sb[x]);
    int x = lo;
    for (; x + 16 <= hi; x += 16) rgb16(yr + i0 + x, su + x, sv + x, k, sr + x, sg + x, sb + x);
    for (; x < hi; x++) toRgb(k, yr[i0 + x], su[x], sv[x], &sr[x], &sg[x], &sb[x]);
    return;
  }
  // Chroma samples sit between each pair of luma samples: position (s + ½) / 2 − ½ in chroma pixels.
  const int tc = (t >> 1) - 16384;
  for (int x = 0; x < n; x++) {
    const int s = s0 + l->du * x, sc = (s >> 1) - 16384;
    const int yv = sample(Y, l->stride, s, t, l->cx0, l->cy0, l->cx1 - 1, l->cy1 - 1);
    const int uv = sample(U, cstride, sc, tc, cx0, cy0, cx1, cy1);
    const int vv = sample(V, cstride, sc, tc, cx0, cy0, cx1, cy1);
    toRgb(l->k, yv, uv, vv, &sr[x], &sg[x], &sb[x]);
  }
}

// Source over: the layer's premultiplied colour at its opacity over the row.
static void blendRow(int16_t *R, int16_t *G, int16_t *B, int n, int alpha) {
  for (int x = 0; x < n; x++) {
    const int keep = 255 - ((sa[x] * alpha + 128) >> 8);
    R[x] = (int16_t)(((sr[x] * alpha + 128) >> 8) + div255(R[x] * keep));
    G[x] = (int16_t)(((sg[x] * alpha + 128) >> 8) + div255(G[x] * keep));
    B[x] = (int16_t)(((sb[x] * alpha + 128) >> 8) + div255(B[x] * keep));
  }
}

// Draws `count` layers over `background` (0xRRGGBB) into the I420 frame at `out` (width, height even).
// `matrix`: Y, U, V rows over (R, G, B, 1), scaled by 16384, the constant including the range's offset.
// `scratch`: room for 11 rows of `width` 16-bit values.
EXPORT int compose(uint8_t *out, int width, int height, int background, const Layer *layers, int count, const int32_t *matrix, int16_t *scratch) {
  if (width <= 0 || height <= 0 || width > MAX_WIDTH || (width | height) & 1) return -1;
  int16_t *rows[10];
  for (int i = 0; i < 10; i++) rows[i] = scratch + i * width;
  rr[0] = rows[0], rr[1] = rows[1], gg[0] = rows[2], gg[1] = rows[3], bb[0] = rows[4], bb[1] = rows[5];
  sr = rows[6], sg = rows[7], sb = rows[8], sa = rows[9];
  su = (uint8_t *)(scratch + 10 * width), sv = su + width;
  const int br = (background >> 16) & 255, bg = (background >> 8) & 255, bbl = background & 255;
  uint8_t *UO = out + width * height, *VO = UO + (width / 2) * (height / 2);
  const int32_t *my = matrix, *mu = matrix + 4, *mv = matrix + 8;
  for (int by = 0; by < height / 2; by++) {
    for (int k = 0; k < 2; k++) {
      const int y = by * 2 + k;
      int16_t *R = rr[k], *G = gg[k], *B = bb[k];
      for (int x = 0; x < width; x++) { R[x] = (int16_t)br; G[x] = (int16_t)bg; B[x] = (int16_t)bbl; }
      for (int i = 0; i < count; i++) {
        const Layer *l = &layers[i];
        if (y < l->y0 || y >= l->y1 || l->alpha <= 0) continue;
        const int from = clamp(l->x0, 0, width), to = clamp(l->x1, 0, width);
        if (to <= from) continue;
        layerRow(l, y, from, to);
        if (l->alpha >= 256 && l->kind != RGBA) {
          for (int x = 0; x < to - from; x++) { R[from + x] = sr[x]; G[from + x] = sg[x]; B[from + x] = sb[x]; }
        } else {
          blendRow(R + from, G + from, B + from, to - from, l->alpha);
        }
      }
      uint8_t *yo = out + y * width;
      for (int x = 0; x < width; x++) yo[x] = (uint8_t)clamp255((my[0] * R[x] + my[1] * G[x] + my[2] * B[x] + my[3] + 8192) >> 14);
    }
    uint8_t *uo = UO + by * (width / 2), *vo = VO + by * (width / 2);
    for (int bx = 0; bx < width / 2; bx++) {
      const int r = rr[0][2 * bx] + rr[0][2 * bx + 1] + rr[1][2 * bx] + rr[1][2 * bx + 1];
      const int g = gg[0][2 * bx] + gg[0][2 * bx + 1] + gg[1][2 * bx] + gg[1][2 * bx + 1];
      const int b = bb[0][2 * bx] + bb[0][2 * bx + 1] + bb[1][2 * bx] + bb[1][2 * bx + 1];
      uo[bx] = (uint8_t)clamp255((mu[0] * r + mu[1] * g + mu[2] * b + 4 * mu[3] + 32768) >> 16);
      vo[bx] = (uint8_t)clamp255((mv[0] * r + mv[1] * g + mv[2] * b + 4 * mv[3] + 32768) >> 16);
    }
  }
  return 0;
}
