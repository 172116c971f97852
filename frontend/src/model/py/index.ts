// Python 3.12's own results on the page's doubles and UTF-16 texts, for the studios whose plans must
// match the reference value for value and character for character.
export {
  PyFloat, type PyNum, integralText, isPyFloat, isPyNumberLike, pyFloat, pyFloorDiv, pyFormatFixed, pyInt, pyMax, pyMin,
  pyReprFloat, pyRound, pyRoundTo, pySum, pyToNumber,
} from './numbers';
export { PyRandom } from './random';
export { type MatchingBlock, type Opcode, type OpcodeTag, PySequenceMatcher } from './sequenceMatcher';
