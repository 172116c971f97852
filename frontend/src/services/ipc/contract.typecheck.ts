// The command contract at compile time: each call marked @ts-expect-error must stay refused, and
// the build's type check fails as soon as one of them compiles. Nothing here runs.

import type { Channel, IpcClient } from './client';
import type { ImportedFile } from './commands';

export async function refusedCalls(client: IpcClient, bytes: Uint8Array, progress: Channel<number>, words: Channel<string>) {
  // @ts-expect-error a misspelt command name
  await client.invoke('project_craete', { name: 'Trip', document: '{}' });
  // @ts-expect-error a misspelt argument name
  await client.invoke('media_size', { paht: 'media/a.mp4' });
  // @ts-expect-error an argument of the wrong type
  await client.invoke('app_close_guard', { armed: 'yes' });
  // @ts-expect-error a missing argument
  await client.invoke('project_open_recent');
  // @ts-expect-error an argument for a command that takes none
  await client.invoke('project_close', { root: '/p' });
  // @ts-expect-error a channel of the wrong messages
  await client.invoke('update_download', { progress: words });
  // @ts-expect-error a raw-body command called with JSON
  await client.invoke('media_put_thumb', { path: 'media/a.mp4' });
  // @ts-expect-error a JSON command called with a raw body
  await client.invokeRaw('media_size', bytes);
  // @ts-expect-error a raw call without one of its headers
  await client.invokeRaw('media_put_frame', bytes, { headers: { 'x-path': 'media%2Fa.mp4', 'x-at-ms': '0' } });
  // @ts-expect-error a misspelt header
  await client.invokeRaw('media_made_write', bytes, { headers: { 'x-made': '1', 'x-postion': '0' } });
  // @ts-expect-error an answer taken as what it is not
  const size: string = await client.invoke('media_size', { path: 'media/a.mp4' });
  // @ts-expect-error a misspelt event
  client.listen('media-imorted', () => {});
  // @ts-expect-error an event payload taken as what it is not
  client.listen('media-imported', (files: string) => files);
  return [size, progress];
}

export async function acceptedCalls(client: IpcClient, bytes: Uint8Array, progress: Channel<number>) {
  const opened = await client.invoke('project_create', { name: 'Trip', document: '{}' });
  const status = await client.invoke('speech_status');
  const row = await client.invoke('media_convert', { path: 'media/a.mkv', width: null, height: null, onProgress: progress });
  await client.invokeRaw('media_put_peaks', bytes, { headers: { 'x-path': 'media%2Fa.wav', 'x-per-second': '100' } });
  const frame: Uint8Array = await client.invokeRaw('net_fetch', bytes);
  client.listen('media-imported', (files: ImportedFile[]) => files.length);
  return [opened.root, status.packReady, row.file, frame.length];
}
