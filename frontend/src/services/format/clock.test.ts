import { expect, it } from 'vitest';
import { formatClock } from './clock';

it.each([
  [0, '0:00'],
  [5.4, '0:05'],
  [59.5, '1:00'],
  [61, '1:01'],
  [3599.4, '59:59'],
  [3599.6, '1:00:00'],
  [3725, '1:02:05'],
  [36000, '10:00:00'],
  [-4, '0:00'],
  [Number.NaN, '0:00'],
])('formatClock(%d) is %s', (seconds, shown) => {
  expect(formatClock(seconds)).toBe(shown);
});
