// The project document: records, validation, migrations, canonical text and content keys.

export * from './project';
export * from './contentKey';
export * from './validate';
export * from './migrations';
export * from './projectFile';
export { propertyAt, keyframeValue } from '../keyframes/lanes';

import { newGeneratorClip, newMediaClip } from './project';

/** Names other parts of the page use for the clip factories. */
export const generatorClip = newGeneratorClip;
export const mediaClip = newMediaClip;
