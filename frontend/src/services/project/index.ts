// The open project in the page: the native host, autosave and recovery, and the editor store.

export * from './projectHost';
export * from './autosave';
export * from './mediaProbe';
export { EditorProject, NO_AUTOSAVE, THUMB_WIDTH, type EditorProjectOptions, type OpenedCompound, type RecoveredProject } from './editorProject';
export * from './editorStore';
export { newId, taggedId } from './ids';
