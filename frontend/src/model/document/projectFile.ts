// The text of project.json and of autosave snapshots: one canonical text per document, and the
// reader that parses, upgrades and validates it.

import { sortedJson } from './jsonText';
import { MIGRATIONS, ProjectFileError, migrateProject, type Migrations } from './migrations';
import type { ProjectDocument } from './project';
import { ProjectError, validateProject } from './validate';

export const SAVE_REFUSAL_TITLE = 'Refusing to save an invalid project';

/** Keys sorted at every depth, two-blank indentation, a final line feed; no validation. */
export function serialiseProject(document: unknown): string {
  return sortedJson(document, '  ') + '\n';
}

/** The only way a document becomes project.json text: an invalid one is refused. */
export function projectFileText(document: ProjectDocument): string {
  const problems = validateProject(document);
  if (problems.length > 0) throw new ProjectError(problems, SAVE_REFUSAL_TITLE);
  return serialiseProject(document);
}

/** Reads a project or snapshot text into a valid format-7 document, or fails with its sentence. */
export function loadProject(text: string, migrations: Migrations = MIGRATIONS): ProjectDocument {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new ProjectFileError(`project.json is not valid JSON: ${error instanceof Error ? error.message : String(error)}`);
  }
  const document = migrateProject(value, migrations);
  const problems = validateProject(document);
  if (problems.length > 0) {
    throw new ProjectFileError(`project.json is damaged:${problems.map((problem) => `\n- ${problem}`).join('')}`);
  }
  return document as ProjectDocument;
}
