// The "Keyboard shortcuts" list: every action and fixed key by group, then the mouse.
import { shortcutSections } from '../../services/shortcuts/rows';
import { Dialog } from '../kit';
import { useShortcutChanges } from '../usePreferences';

export function ShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const changes = useShortcutChanges();
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Keyboard shortcuts"
      description="Keys act on the timeline and the preview, unless a field you are typing in uses them."
      size="lg"
    >
      {/* Focusable so that the keyboard can scroll the list; it also takes the focus when the dialog opens. */}
      <div className="shortcut-sections" tabIndex={0} role="region" aria-label="Every shortcut">
        {shortcutSections(changes).map((section) => (
          <section key={section.title} className="shortcut-section" aria-label={section.title}>
            <h3>{section.title}</h3>
            <dl className="shortcut-rows">
              {section.rows.map((row) => (
                <div key={row.what} className="shortcut-row">
                  <dt>
                    <kbd>{row.keys}</kbd>
                  </dt>
                  <dd>{row.what}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
