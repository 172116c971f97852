// What every text adapter shares: its shape, the hints it drops, and the base64 of pictures.

import type { Capability, ProviderDescriptor } from '../../../model/providers/catalogue';
import type { PriceAnswer, Usage } from '../../../model/providers/pricing';
import type { ProviderContext } from '../context';
import type { Body, Hint, TextRequest, TextResult } from '../jsonCall';

export interface TextAdapter {
  readonly descriptor: ProviderDescriptor;
  defaultModel(capability: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  complete(request: TextRequest): Promise<TextResult>;
  buildBody(request: TextRequest): Body;
}

export type AdapterFactory = (context: ProviderContext) => TextAdapter;

export function base64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const without = (body: Body, key: string): Body => {
  const { [key]: _dropped, ...rest } = body;
  return rest;
};

/** A hint for one top-level member of the body. */
export function memberHint(name: string, mentions: RegExp, key = name): Hint {
  return { name, mentions, present: (body) => key in body, drop: (body) => without(body, key) };
}

/** A hint for one member of an object inside the body; the object goes when it is left empty. */
export function nestedHint(name: string, mentions: RegExp, outer: string, key: string): Hint {
  const inner = (body: Body) => body[outer] as Body | undefined;
  return {
    name,
    mentions,
    present: (body) => typeof inner(body) === 'object' && inner(body) !== null && key in (inner(body) as Body),
    drop: (body) => {
      const rest = without(inner(body) ?? {}, key);
      return Object.keys(rest).length === 0 ? without(body, outer) : { ...body, [outer]: rest };
    },
  };
}

export const startsWithAny = (model: string, prefixes: readonly string[]) => {
  const id = model.toLowerCase();
  return prefixes.some((prefix) => id.startsWith(prefix.toLowerCase()));
};

export const levelOf = (effort: string) => (effort === 'xhigh' || effort === 'max' ? 'high' : effort);
