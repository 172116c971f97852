// A painted story's pictures: planning how many each scene gets (asking the model for more prompts when the
// scenes have too few), and painting them on the user's picture account, each kept whole as project media.

import { isProviderError } from '../../../model/providers/errors';
import { pictureBudget, type StoryLook } from '../../../model/studio/story/looks';
import {
  MORE_PICTURES_BATCH, allotPictures, distinctPrompts, paintCandidates, paintPrompt, paintSize, pictureFileName, pictureList,
  wantedPictures, type PlannedPicture,
} from '../../../model/studio/story/pictures';
import { MORE_PICTURES_SCHEMA, MORE_PICTURES_SCHEMA_NAME, MORE_PICTURES_SYSTEM, morePicturesUser, type MoreAsk } from '../../../model/studio/story/scenePrompts';
import { wholeOf, type SceneDraft } from '../../../model/studio/story/scenes';
import { keepMadeBytes, type MadeMediaProject } from '../../media/madeMedia';
import type { PictureRequest, PictureResult } from '../../providers/media/pictures';
import { failureWords } from '../failureWords';
import { askModel, asStop, throwIfStopped, type ScriptModel } from '../script';

export interface PicturePlan {
  scenes: SceneDraft[];
  pictures: PlannedPicture[];
  shortfall: number;
  budget: number;
}

const isStop = (failure: unknown) => failure instanceof DOMException && failure.name === 'AbortError';

/** New prompts by scene index from a more-pictures answer, each cut to its scene's need. */
function newPrompts(value: unknown, needs: ReadonlyMap<number, number>): Map<number, string[]> {
  const out = new Map<number, string[]>();
  const scenes = typeof value === 'object' && value !== null ? (value as { scenes?: unknown }).scenes : null;
  if (!Array.isArray(scenes)) return out;
  for (const item of scenes) {
    if (typeof item !== 'object' || item === null) continue;
    const index = wholeOf((item as { index?: unknown }).index);
    const pictures = (item as { pictures?: unknown }).pictures;
    const need = index === null ? undefined : needs.get(index);
    if (need === undefined || !Array.isArray(pictures)) continue;
    const have = out.get(index!) ?? [];
    for (const p of pictures) if (typeof p === 'string' && p.trim() !== '' && have.length < need) have.push(p.trim());
    out.set(index!, have);
  }
  return out;
}

async function askForMore(model: ScriptModel, asks: MoreAsk[], artDirection: string | null, signal: AbortSignal | undefined): Promise<Map<number, string[]> | null> {
  const found = new Map<number, string[]>();
  for (let at = 0; at < asks.length; at += MORE_PICTURES_BATCH) {
    const batch = asks.slice(at, at + MORE_PICTURES_BATCH);
    const needs = new Map(batch.map((a) => [a.index, a.need]));
    let value: unknown = null;
    try {
      value = (
        await askModel(model, {
          system: MORE_PICTURES_SYSTEM,
          user: morePicturesUser(batch, artDirection),
          jsonSchema: MORE_PICTURES_SCHEMA,
          schemaName: MORE_PICTURES_SCHEMA_NAME,
          maxTokens: batch.reduce((n, a) => n + a.need, 0) * 40 + 200,
          temperature: 0.8,
          attempts: 1,
          salvageKey: 'scenes',
          stage: 'story.more_pictures',
          signal,
        })
      ).value;
    } catch (failure) {
      if (isStop(failure)) throw failure;
      // An answer that cannot be read holds no scenes; any other failure keeps none of the new prompts.
      if (!isProviderError(failure) || failure.kind !== 'malformed') return null;
    }
    for (const [index, prompts] of newPrompts(value, needs)) found.set(index, [...(found.get(index) ?? []), ...prompts]);
  }
  return found;
}

/** The pictures of a painted story of about `lengthSeconds`: each scene's prompts and the list to paint. */
export async function planPictures(
  scenes: readonly SceneDraft[],
  look: Pick<StoryLook, 'pacing' | 'art_direction'>,
  lengthSeconds: number,
  model: ScriptModel | null,
  signal?: AbortSignal,
): Promise<PicturePlan> {
  const budget = pictureBudget(lengthSeconds, look.pacing);
  let planned = scenes.map((scene) => ({ ...scene, picturePrompts: [...scene.picturePrompts] }));
  const wanted = wantedPictures(planned, budget);
  const distinct = () => planned.map((scene) => distinctPrompts(scene).length);
  const have = distinct();
  if (model !== null && have.reduce((a, b) => a + b, 0) < budget) {
    const asks: MoreAsk[] = [];
    planned.forEach((scene, at) => {
      if (wanted[at] > have[at] && scene.narration.trim() !== '') {
        asks.push({ index: scene.sceneIndex, need: wanted[at] - have[at], narration: scene.narration, has: distinctPrompts(scene) });
      }
    });
    const found = asks.length > 0 ? await askForMore(model, asks, look.art_direction || null, signal) : null;
    if (found !== null) {
      planned = planned.map((scene) => {
        const more = found.get(scene.sceneIndex);
        return more ? { ...scene, picturePrompts: [...scene.picturePrompts, ...more] } : scene;
      });
    }
  }
  const counts = allotPictures(wanted, distinct());
  const pictures = pictureList(planned, counts);
  return { scenes: planned, pictures, shortfall: budget - pictures.length, budget };
}

/** Each scene with only the prompts chosen for it, in the order they are painted. */
export function keepChosen(scenes: readonly SceneDraft[], pictures: readonly PlannedPicture[]): SceneDraft[] {
  return scenes.map((scene) => ({
    ...scene,
    picturePrompts: pictures.filter((p) => p.sceneIndex === scene.sceneIndex).sort((a, b) => a.k - b.k).map((p) => p.prompt),
  }));
}

// ---- Painting ----

/** What painting needs of the image service. */
export interface PictureMaker {
  generate(provider: string, request: PictureRequest): Promise<PictureResult>;
}

export interface PaintedScene extends SceneDraft {
  pictures: string[];
}

export interface PaintCallbacks {
  onPainted?(sceneIndex: number, mediaId: string, prompt: string): void;
  onDropped?(sceneIndex: number, prompt: string, why: string): void;
}

export const NOT_KEPT = 'a picture could not be kept in the project';
export const NOT_A_PICTURE = 'sent back something that is not a picture';

/** The picture type of the first bytes: PNG, JPEG or WebP, else null. */
export function pictureKind(bytes: Uint8Array): 'image/png' | 'image/jpeg' | 'image/webp' | null {
  const starts = (...sig: number[]) => sig.every((b, i) => bytes[i] === b);
  if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'image/png';
  if (starts(0xff, 0xd8, 0xff)) return 'image/jpeg';
  if (starts(0x52, 0x49, 0x46, 0x46) && bytes[8] === 0x57 && bytes[9] === 0x45 && bytes[10] === 0x42 && bytes[11] === 0x50) return 'image/webp';
  return null;
}

/**
 * Paints every prompt a scene has beyond the pictures it already has, in order; a prompt refused for itself
 * and for the scene's visual is dropped. Answers the scenes with their pictures and remaining prompts.
 */
export async function paintPictures<M extends { id: string }>(
  images: PictureMaker,
  project: MadeMediaProject<M>,
  scenes: readonly PaintedScene[],
  look: Pick<StoryLook, 'art_prompt'>,
  account: string,
  shape: string,
  callbacks: PaintCallbacks = {},
  signal?: AbortSignal,
): Promise<PaintedScene[]> {
  const size = paintSize(shape);
  const out = scenes.map((scene) => ({ ...scene, picturePrompts: [...scene.picturePrompts], pictures: [...scene.pictures] }));
  for (const scene of out) {
    let at = scene.pictures.length;
    while (at < scene.picturePrompts.length) {
      throwIfStopped(signal);
      const prompt = scene.picturePrompts[at];
      let picture: { data: Uint8Array; mimeType: string } | null = null;
      let refusal: string | null = null;
      for (const candidate of paintCandidates(prompt, scene)) {
        let result: PictureResult;
        try {
          result = await images.generate(account, { prompt: paintPrompt(candidate, look.art_prompt), size, count: 1, stage: 'story.paint', signal });
        } catch (failure) {
          if (isProviderError(failure) && failure.kind === 'refused' && !signal?.aborted) {
            refusal ??= failureWords(failure, account);
            continue;
          }
          throw asStop(failure, signal);
        }
        const first = result.images[0];
        if (first !== undefined) {
          const kind = pictureKind(first.data);
          if (kind === null) throw new Error(`${account} ${NOT_A_PICTURE}`);
          picture = { data: first.data, mimeType: kind };
        }
        break;
      }
      if (picture === null) {
        scene.picturePrompts.splice(at, 1);
        callbacks.onDropped?.(scene.sceneIndex, prompt, refusal ?? failureWords(new Error('it sent back no picture'), account));
        continue;
      }
      throwIfStopped(signal);
      let media: M | null;
      try {
        media = await keepMadeBytes(project, pictureFileName(scene.sceneIndex + 1, prompt, picture.mimeType), picture.data);
      } catch {
        media = null;
      }
      if (media === null) throw new Error(NOT_KEPT);
      scene.pictures.push(media.id);
      callbacks.onPainted?.(scene.sceneIndex, media.id, prompt);
      at++;
    }
  }
  return out;
}
