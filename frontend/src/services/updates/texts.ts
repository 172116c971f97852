// The update texts: the status line of each phase, the sentence of each failure code, the channel
// choice and the required-update screen.
import { asSentence } from '../ipc/errors';
import type { UpdateChannel } from '../preferences/preferences';
import type { UpdatePhase } from './store';

export const CHANNELS: readonly { value: UpdateChannel; label: string; detail: string }[] = [
  { value: 'stable', label: 'Stable', detail: 'Releases that have been tested' },
  { value: 'beta', label: 'Beta', detail: 'New releases a little sooner, with more to fix' },
  { value: 'alpha', label: 'Alpha', detail: 'The newest builds, for testers' },
];

export const channelLabel = (channel: UpdateChannel): string => CHANNELS.find((c) => c.value === channel)!.label;

export const NOT_SELF_UPDATING = 'This build of Durira does not update itself.';
export const UPDATES_HINT = 'Durira checks once a day, and asks before it restarts to update.';
export const checksChannel = (channel: UpdateChannel) =>
  `Durira checks the ${channelLabel(channel)} channel once a day; Settings changes the channel.`;

const FAILURE_TEXTS: Record<string, string> = {
  disabled: NOT_SELF_UPDATING,
  unreachable: 'Durira could not reach its update service. Check the internet connection and try again.',
  odd_manifest: "Durira's update service answered with something Durira cannot read. Try again later.",
  unsigned_manifest: "Durira's list of updates did not carry Durira's signature, so nothing was offered. Try again later.",
  old_manifest: "Durira's update service sent an older list of updates than one Durira has already seen, so nothing was offered.",
  untrusted_address: "The update's installer is not on Durira's update service, so it was not downloaded.",
  signature: "The update's signature does not match, so it was not installed. Try again later.",
  nothing_pending: 'There is no update waiting. Check for updates again.',
  not_downloaded: 'There is no update waiting. Check for updates again.',
};

export function failureText(failure: { code: string; message: string }): string {
  if (failure.code === 'install') return `The update could not be installed: ${asSentence(failure.message)}`;
  return FAILURE_TEXTS[failure.code] ?? asSentence(failure.message);
}

/** The status line of a phase; none while idle. */
export function phaseText(phase: UpdatePhase): string | null {
  switch (phase.kind) {
    case 'idle':
      return null;
    case 'checking':
      return 'Checking for updates…';
    case 'current':
      return 'Durira is up to date.';
    case 'downloading':
      return `Downloading Durira ${phase.version}: ${Math.round(phase.progress * 100)}%`;
    case 'ready':
      return `Durira ${phase.version} is ready. Restart Durira to install it.`;
    case 'installing':
      return `Installing Durira ${phase.version}…`;
    case 'failed':
      return failureText(phase.failure);
  }
}

export const STILL_EDITING = ' You can go on editing for now, but exports wait until Durira is updated.';

/** The required-update screen's description and body text for a phase. */
export function requiredUpdateTexts(phase: UpdatePhase, current: string | null): { lead: string; detail: string } {
  const who = 'version' in phase ? `Durira ${phase.version}` : 'A new version of Durira';
  const lead = `${who} is required: this version${current !== null ? ` (${current})` : ''} is no longer supported.`;
  if (phase.kind === 'failed') return { lead, detail: failureText(phase.failure) + STILL_EDITING };
  if (phase.kind === 'ready' || phase.kind === 'installing')
    return { lead, detail: 'It is downloaded and checked. Restart to update: Durira asks to save your work first.' };
  return {
    lead,
    detail: 'It is downloading now. Your projects are safe: when it is ready, Durira asks to save your work, then restarts into the new version.',
  };
}

export const MUST_UPDATE_TO_EXPORT =
  'This version of Durira must be updated before it exports again. Restart to update when the update is ready.';
