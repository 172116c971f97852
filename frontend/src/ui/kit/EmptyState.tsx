import type { IconNode } from 'lucide';
import type { ReactNode } from 'react';
import { Icon } from './Icon';

export function EmptyState({ icon, title, description, action }: { icon?: IconNode; title: string; description?: ReactNode; action?: ReactNode }) {
  return (
    <div className="empty-state">
      {icon && <Icon icon={icon} size={24} />}
      <p className="empty-title">{title}</p>
      {description && <p className="empty-description">{description}</p>}
      {action}
    </div>
  );
}
