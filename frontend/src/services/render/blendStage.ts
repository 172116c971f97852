// The fifth stage of a layer: how it meets what lies beneath. Multiply, screen and add are the scene
// library's own blends; the others are advanced blend filters that read the pixels beneath; hue is
// our own filter on the W3C non-separable helpers.

import {
  BlendModeFilter, ColorBlend, ColorBurnBlend, ColorDodgeBlend, Container, DarkenBlend, DifferenceBlend, ExclusionBlend,
  HardLightBlend, LightenBlend, LuminosityBlend, OverlayBlend, SaturationBlend, SoftLightBlend, type BLEND_MODES as LibraryBlend,
} from 'pixi.js';
import { blendModeInfo } from '../../model/render/blendModes';
import { DirectBlend, type FlatContent } from './directBlend';

export const unknownBlend = (key: string): string => `The blend mode "${key}" is not known, so its clip is drawn normally.`;

const HSL_GL = `
float lum(vec3 c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
vec3 clipColour(vec3 c) {
  float l = lum(c);
  float n = min(c.r, min(c.g, c.b));
  float x = max(c.r, max(c.g, c.b));
  if (n < 0.0) c = l + (c - l) * l / (l - n);
  if (x > 1.0) c = l + (c - l) * (1.0 - l) / (x - l);
  return c;
}
vec3 setLum(vec3 c, float l) { return clipColour(c + (l - lum(c))); }
float sat(vec3 c) { return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)); }
vec3 setSat(vec3 c, float s) {
  float n = min(c.r, min(c.g, c.b));
  float x = max(c.r, max(c.g, c.b));
  if (x <= n) return vec3(0.0);
  return (c - n) * s / (x - n);
}
`;

const HSL_GPU = `
fn lum(c: vec3<f32>) -> f32 { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
fn clipColour(colour: vec3<f32>) -> vec3<f32> {
  var c = colour;
  let l = lum(c);
  let n = min(c.r, min(c.g, c.b));
  let x = max(c.r, max(c.g, c.b));
  if (n < 0.0) { c = l + (c - l) * l / (l - n); }
  if (x > 1.0) { c = l + (c - l) * (1.0 - l) / (x - l); }
  return c;
}
fn setLum(c: vec3<f32>, l: f32) -> vec3<f32> { return clipColour(c + (l - lum(c))); }
fn sat(c: vec3<f32>) -> f32 { return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)); }
fn setSat(c: vec3<f32>, s: f32) -> vec3<f32> {
  let n = min(c.r, min(c.g, c.b));
  let x = max(c.r, max(c.g, c.b));
  if (x <= n) { return vec3<f32>(0.0); }
  return (c - n) * s / (x - n);
}
`;

/** Hue: setLum(setSat(front, sat(back)), lum(back)), mixed with the back colour by the front's alpha. */
export class HueBlend extends BlendModeFilter {
  constructor() {
    super({
      gl: {
        functions: `${HSL_GL}
vec3 blendHue(vec3 base, vec3 blend, float opacity) {
  vec3 front = opacity > 0.0 ? blend / opacity : blend;
  return setLum(setSat(front, sat(base)), lum(base)) * opacity + base * (1.0 - opacity);
}`,
        main: 'finalColor = vec4(blendHue(back.rgb, front.rgb, front.a), blendedAlpha) * uBlend;',
      },
      gpu: {
        functions: `${HSL_GPU}
fn blendHue(base: vec3<f32>, blend: vec3<f32>, opacity: f32) -> vec3<f32> {
  let front = select(blend, blend / opacity, opacity > 0.0);
  return setLum(setSat(front, sat(base)), lum(base)) * opacity + base * (1.0 - opacity);
}`,
        main: 'out = vec4<f32>(blendHue(back.rgb, front.rgb, front.a), blendedAlpha) * blendUniforms.uBlend;',
      },
    });
  }
}

const ADVANCED: Readonly<Record<string, new () => BlendModeFilter>> = {
  overlay: OverlayBlend,
  darken: DarkenBlend,
  lighten: LightenBlend,
  'colour-dodge': ColorDodgeBlend,
  'colour-burn': ColorBurnBlend,
  'hard-light': HardLightBlend,
  'soft-light': SoftLightBlend,
  difference: DifferenceBlend,
  exclusion: ExclusionBlend,
  saturation: SaturationBlend,
  colour: ColorBlend,
  luminosity: LuminosityBlend,
  hue: HueBlend,
};

const LIBRARY: Readonly<Record<string, LibraryBlend>> = { multiply: 'multiply', screen: 'screen', add: 'add' };

export class BlendStage {
  readonly display = new Container();
  private mode = 'normal';
  private filter: BlendModeFilter | null = null;
  private made: (new () => BlendModeFilter) | null = null;
  private direct: DirectBlend | null = null;
  private drawsDirect = false;

  constructor(private readonly inner: Container, private readonly problem: (text: string) => void) {
    this.display.addChild(inner);
  }

  update(mode: string): void {
    if (mode === this.mode) return;
    this.mode = mode;
    this.showDirect(null);
    this.filter?.destroy();
    this.filter = null;
    this.made = null;
    this.display.filters = null;
    this.display.blendMode = 'inherit';
    if (blendModeInfo(mode) === null) {
      this.problem(unknownBlend(mode));
      return;
    }
    const library = LIBRARY[mode];
    if (library !== undefined) {
      this.display.blendMode = library;
      return;
    }
    const Made = ADVANCED[mode];
    if (Made !== undefined) {
      this.made = Made;
      this.filter = new Made();
      this.filter.resolution = 'inherit';
      this.display.filters = [this.filter];
    }
  }

  /**
   * A layer that is one flat quad with nothing but its placement, opacity and an advanced blend is drawn
   * straight into the frame by the blend's formula (`content`); null draws it through the filter.
   */
  showDirect(content: FlatContent | null): void {
    const made = this.made;
    if (content !== null && made !== null) {
      this.direct ??= new DirectBlend();
      this.direct.set(content, this.mode, () => new made());
      if (this.drawsDirect) return;
      this.drawsDirect = true;
      this.display.filters = null;
      this.inner.visible = false;
      this.display.addChild(this.direct.display);
    } else if (this.drawsDirect) {
      this.drawsDirect = false;
      this.direct?.display.removeFromParent();
      this.inner.visible = true;
      this.display.filters = this.filter === null ? null : [this.filter];
    }
  }

  /** Whether the layer is drawn by a filter that reads the pixels beneath, which needs the frame drawn through a texture. */
  get readsBeneath(): boolean {
    return this.filter !== null && !this.drawsDirect;
  }

  /** Whether the mode reads the pixels beneath at all. */
  get advanced(): boolean {
    return this.filter !== null;
  }

  destroy(): void {
    this.showDirect(null);
    this.direct?.destroy();
    this.filter?.destroy();
    this.display.filters = null;
    this.display.destroy({ children: false });
  }
}
