// Time codes (minutes:seconds:frames, hours in front from one hour on) and reading a typed time.

export const TYPE_A_TIME = 'Type a time as 90, 1:30 or 1:30:15: seconds, then minutes and seconds, then frames.';

const whole = (rate: number) => Math.max(1, Math.round(rate));
const two = (n: number) => String(n).padStart(2, '0');

export function timecode(frame: number, rate: number): string {
  const r = whole(rate);
  const f = Math.max(0, Math.round(frame));
  const seconds = Math.floor(f / r);
  const rest = f - seconds * r;
  const digits = String(r - 1).length;
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  const tail = `${two(m)}:${two(s)}:${String(rest).padStart(digits, '0')}`;
  return h > 0 ? `${two(h)}:${tail}` : tail;
}

/** Minutes and seconds of a frame, as in a clip's accessible label. */
export function minutesSeconds(frame: number, rate: number): string {
  const seconds = Math.floor(Math.max(0, frame) / whole(rate));
  return `${Math.floor(seconds / 60)}:${two(seconds % 60)}`;
}

/** The frame of a typed time, or null when it is not one. */
export function parseTime(text: string, rate: number): number | null {
  const t = text.trim();
  const r = whole(rate);
  if (/^\d+(\.\d+)?$/.test(t)) return Math.round(Number(t) * rate);
  if (!/^\d+(:\d+){1,3}$/.test(t)) return null;
  const parts = t.split(':').map(Number);
  let hours = 0;
  let minutes: number;
  let seconds: number;
  let frames = 0;
  if (parts.length === 2) [minutes, seconds] = parts;
  else if (parts.length === 3) [minutes, seconds, frames] = parts;
  else [hours, minutes, seconds, frames] = parts;
  if (seconds >= 60 || frames >= r || (parts.length >= 3 && minutes >= 60)) return null;
  return Math.round((hours * 3600 + minutes * 60 + seconds) * rate) + frames;
}
