// The catalogues a template's titles and cards take their looks from: the text looks and the backgrounds.
import { backgroundPreset, presetEffects } from '../library/backgrounds';
import { fitAnimations, lookAnimations } from '../titles/applyLook';
import { catalogueLook } from '../titles/textLooks';
import type { TemplateLooks } from './buildTemplate';

/** The looks at a sequence's frame rate; a title's animations are fitted into its clip. */
export function catalogueTemplateLooks(fps: number): TemplateLooks {
  return {
    textLook(preset, duration) {
      const look = catalogueLook(preset);
      return look === null ? null : { style: look.style, animations: fitAnimations(lookAnimations(look.animations, fps), duration) };
    },
    background(key) {
      const preset = backgroundPreset(key);
      return preset === null ? null : { name: preset.name, effects: presetEffects(preset).map(({ id: _id, ...effect }) => effect) };
    },
  };
}
