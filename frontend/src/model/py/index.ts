// Python 3.12's own results on the page's doubles and UTF-16 texts, for the studios whose plans must
// match the reference value for value and character for character.
export {
  PyFloat, type PyNum, integralText, isPyFloat, isPyNumberLike, pyFloat, pyFloorDiv, pyFormatFixed, pyInt, pyMax, pyMin,
  pyReprFloat, pyRound, pyRoundTo, pySum, pyToNumber,
} from './numbers';
export { PyRandom } from './random';
export { type MatchingBlock, type Opcode, type OpcodeTag, PySequenceMatcher } from './sequenceMatcher';
export {
  PY_WHITESPACE, type PyDict, type PyValue, isPyDict, isPyWhitespace, pyCompare, pyGet, pyJoinSplit, pyLen, pyLstrip, pyOr,
  pyOrd, pyRepr, pyReprStr, pyRstrip, pySlice, pySplit, pyStr, pyStrOrEmpty, pyStrip, pyTruthy, splitWords,
} from './text';
export { PY_JSON_MAX_DEPTH, PyJsonError, pyJsonLoads } from './json';
export { PyTester, pyRegex, translatePyPattern } from './regex';
export { type Token, alignWindowed, isNoSpaceLanguage, tokenKey, tokenize } from './align';
