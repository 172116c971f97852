// Whiteboard boards from a render plan on the page: the fonts their lettering may use loaded first, then
// the plan cut into payloads with the canvas lettering kit.
import { boardRuns, boardsOfPlan, checkRenderPlan, lookOfPlan, styleOf, type PlacedBoard, type RenderPlan } from '../../../model/studio/whiteboard/boards';
import type { LetteringKit } from '../../../model/studio/whiteboard/elements';
import { boardText } from '../../../model/studio/whiteboard/payload';
import { documentFonts } from '../../fonts/registerFonts';
import { boardFamilies, fontTest } from './board';
import { canvasLetteringKit } from './letteringKit';

export type FontLoad = (font: string, text: string) => Promise<unknown>;

/** Loads, for every board of the plan, each family its lettering may use for the board's text. */
export async function preloadBoardFonts(plan: RenderPlan, load: FontLoad): Promise<void> {
  const look = lookOfPlan(plan);
  const style = styleOf(look);
  const loads: Promise<unknown>[] = [];
  for (const [first, end] of boardRuns(look)) {
    const text = boardText(plan.scenes.slice(first, end).map((s) => s.elements));
    if (text.trim() === '') continue;
    for (const family of boardFamilies(text, style)) loads.push(load(fontTest(family), text).catch(() => undefined));
  }
  await Promise.all(loads);
}

/** The boards of a whiteboard render plan as clips' spans and payloads. */
export async function whiteboardBoards(value: unknown, kit: LetteringKit = canvasLetteringKit(), load: FontLoad = documentFonts.load): Promise<PlacedBoard[]> {
  const plan = checkRenderPlan(value);
  await preloadBoardFonts(plan, load);
  return boardsOfPlan(plan, kit);
}
