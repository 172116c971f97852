// A recording's samples for the silence check, decoded by the page's audio engine at 16 kHz; null when
// it cannot decode the file, which then goes to the provider unchecked.
import type { DecodedSound } from '../../model/voice/recordingLevel';

const RATE = 16000;

export async function decodeSound(bytes: Uint8Array): Promise<DecodedSound | null> {
  if (typeof OfflineAudioContext === 'undefined') return null;
  try {
    const context = new OfflineAudioContext(1, 1, RATE);
    // decodeAudioData takes the buffer it is given: hand it a copy.
    const buffer = await context.decodeAudioData(bytes.slice().buffer);
    return { channels: Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c)), sampleRate: buffer.sampleRate };
  } catch {
    return null;
  }
}
