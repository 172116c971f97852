import { describe, expect, it } from 'vitest';
import { readSpeed } from './TimelineDialogs';

describe('the speed field', () => {
  it.each([
    ['2', 2], ['0.5×', 0.5], [' 1.23456 ', 1.235], ['100', 100], ['.25', 0.25],
    ['0.05', null], ['101', null], ['', null], ['two', null], ['-1', null], ['1e2', null],
  ])('reads %j as %s', (text, speed) => {
    expect(readSpeed(text)).toBe(speed);
  });
});
