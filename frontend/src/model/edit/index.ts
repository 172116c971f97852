// Edit commands and the undo history: every change of a document is a command with an inverse.

export * from './commands';
export { CommandError } from './commandError';
export { applyCommand, applyEdit, INVALID_RESULT, type AppliedEdit } from './applyEdit';
export { History, type HistoryEntry, type HistoryListener, type HistoryOp } from './history';
