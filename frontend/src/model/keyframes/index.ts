// Keyframes, easing and speed curves: the shared maths of clip animation and timing.

export * from './easing';
export * from './lanes';
export * from './speedCurve';
export * from './sourceTime';
