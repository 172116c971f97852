// A panel whose part of the editor is not in this version yet: labelled, and saying so.
import type { IconNode } from 'lucide';
import { EmptyState } from '../kit';

export const notYet = (what: string) => `${what} is not part of this version of Durira yet.`;

export function Placeholder({ title, what, icon }: { title: string; what: string; icon?: IconNode }) {
  return <EmptyState icon={icon} title={title} description={notYet(what)} />;
}
