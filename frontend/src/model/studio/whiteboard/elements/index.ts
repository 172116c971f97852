// Scene elements as the pen draws them: strokes, ink runs, letterings and colour washes.
export * from './drawables';
export { elementDrawables, type Element, type FigureDraw, type FillRequest, isFigureName, type Placement, svgStrokes } from './elements';
export { layoutFigure, layoutScene, type LayoutOptions, drawableBounds, entranceFamily } from './layout';
export { cleanText, letterPath } from './lettering';
export { candidateFamilies, fallbackFamilies, fontFamilyList, letteringFontFamilies, scriptOf } from './scripts';
export { ElementError, makeStroke, type Stroke, strokeLength, taperWeights } from './strokes';
export { washAt } from './washes';
