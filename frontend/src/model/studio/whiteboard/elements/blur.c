// The ink grain's 7-tap Gaussian blur for WebAssembly, in single precision: each tap's product and each
// partial sum rounded to float, taps summed in order, borders mirrored without repeating the edge
// (…2 1 | 0 1 2…); rows first, then columns, with the result's smallest and largest values.
// Build: frontend/scripts/build-wasm.sh (clang --target=wasm32 -O3 -msimd128, imported memory).
#define EXPORT __attribute__((visibility("default")))

static inline int reflect101(int i, int n) {
  if (n == 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * n - 2 - i;
  return i;
}

static inline float tap7(const float *k, float a, float b, float c, float d, float e, float g, float i) {
  float s = k[0] * a;
  s = s + k[1] * b;
  s = s + k[2] * c;
  s = s + k[3] * d;
  s = s + k[4] * e;
  s = s + k[5] * g;
  return s + k[6] * i;
}

// src, rows and out: w × h floats; k: the 7 taps; range: gets the result's smallest and largest values.
EXPORT void blur7(const float *src, float *rows, float *out, int w, int h, const float *k, float *range) {
  for (int y = 0; y < h; y++) {
    const float *s = src + y * w;
    float *r = rows + y * w;
    for (int x = 0; x < w; x++) {
      if (x >= 3 && x + 3 < w) {
        r[x] = tap7(k, s[x - 3], s[x - 2], s[x - 1], s[x], s[x + 1], s[x + 2], s[x + 3]);
      } else {
        r[x] = tap7(k, s[reflect101(x - 3, w)], s[reflect101(x - 2, w)], s[reflect101(x - 1, w)], s[reflect101(x, w)],
                    s[reflect101(x + 1, w)], s[reflect101(x + 2, w)], s[reflect101(x + 3, w)]);
      }
    }
  }
  float lo = __builtin_inff(), hi = -__builtin_inff();
  for (int y = 0; y < h; y++) {
    const float *r0 = rows + reflect101(y - 3, h) * w, *r1 = rows + reflect101(y - 2, h) * w, *r2 = rows + reflect101(y - 1, h) * w;
    const float *r3 = rows + y * w;
    const float *r4 = rows + reflect101(y + 1, h) * w, *r5 = rows + reflect101(y + 2, h) * w, *r6 = rows + reflect101(y + 3, h) * w;
    float *o = out + y * w;
    for (int x = 0; x < w; x++) {
      const float v = tap7(k, r0[x], r1[x], r2[x], r3[x], r4[x], r5[x], r6[x]);
      o[x] = v;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
  }
  range[0] = lo;
  range[1] = hi;
}
