// The helpers every effect body may call, in the shading subset (turned into WGSL with the body).
// `picture`(at) and `dataAt`(at) are written per back end by the effect program.

export const SHADER_HELPERS = `const float PI = 3.14159265358979;
const float TAU = 6.28318530717959;
float hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float hash3(vec3 p) {
  vec3 q = fract(p * 0.1031);
  q += dot(q, q.zyx + 31.32);
  return fract((q.x + q.y) * q.z);
}
float valueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fbm(vec2 p) {
  float total = 0.0;
  float amplitude = 0.5;
  vec2 q = p;
  for (int i = 0; i < 4; i++) {
    total += amplitude * valueNoise(q);
    q = q * 2.03 + vec2(1.7, 9.2);
    amplitude *= 0.5;
  }
  return total;
}
float lumaOf(vec3 rgb) {
  return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}
vec4 straight(vec4 colour) {
  if (colour.a <= 0.0001) {
    return vec4(0.0);
  }
  return vec4(colour.rgb / colour.a, colour.a);
}
vec4 premultiplied(vec3 rgb, float alpha) {
  return vec4(clamp(rgb, vec3(0.0), vec3(1.0)) * alpha, alpha);
}
vec2 turned(vec2 point, float angle) {
  float s = sin(angle);
  float k = cos(angle);
  return vec2(k * point.x - s * point.y, s * point.x + k * point.y);
}
vec2 squareOf(vec2 uv, float aspect) {
  return vec2((uv.x - 0.5) * aspect, uv.y - 0.5);
}
vec2 uvOf(vec2 q, float aspect) {
  return vec2(q.x / aspect + 0.5, q.y + 0.5);
}
float insideArea(vec2 uv) {
  return step(0.0, uv.x) * step(0.0, uv.y) * step(uv.x, 1.0) * step(uv.y, 1.0);
}
vec4 pictureInside(vec2 at) {
  return picture(at) * insideArea(at);
}
vec2 mirrored(vec2 at) {
  vec2 m = at - 2.0 * floor(at * 0.5);
  return vec2(1.0) - abs(vec2(1.0) - m);
}
`;
