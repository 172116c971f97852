// The settings' key section: change or reset the keys of each action.
import { useRef, useState } from 'react';
import { ACTIONS, GROUPS, type ShortcutAction } from '../../services/shortcuts/actions';
import { isModifier, keyLabel, pressOf } from '../../services/shortcuts/keys';
import { changeKey, isChanged, keysLabel, keysOf, resetAllKeys, resetKey } from '../../services/shortcuts/store';
import { Button } from '../kit';
import { useShortcutChanges } from '../usePreferences';

interface Message {
  id: string;
  text: string;
  refused: boolean;
}

export function KeySection() {
  const changes = useShortcutChanges();
  const changed = Object.keys(changes).length;
  const [message, setMessage] = useState<Message | null>(null);
  return (
    <details className="key-section">
      <summary>
        <span>Keyboard shortcuts</span>
        <span className="key-summary">{changed === 0 ? 'As they come' : `${changed} changed`}</span>
      </summary>
      {GROUPS.map((group) => (
        <section key={group} aria-label={`${group} shortcuts`} className="key-group">
          <h4>{group}</h4>
          {ACTIONS.filter((entry) => entry.group === group).map((entry) => (
            <KeyRow
              key={entry.id}
              action={entry}
              changed={isChanged(entry.id, changes)}
              keys={keysLabel(entry.id, changes)}
              message={message?.id === entry.id ? message : null}
              setMessage={setMessage}
            />
          ))}
        </section>
      ))}
      <Button variant="outline" size="sm" disabled={changed === 0} onClick={() => (resetAllKeys(), setMessage(null))}>
        Reset every key
      </Button>
    </details>
  );
}

interface KeyRowProps {
  action: ShortcutAction;
  changed: boolean;
  keys: string;
  message: Message | null;
  setMessage: (message: Message | null) => void;
}

function KeyRow({ action, changed, keys, message, setMessage }: KeyRowProps) {
  const [capturing, setCapturing] = useState(false);
  const change = useRef<HTMLButtonElement>(null);

  const endCapture = () => {
    setCapturing(false);
    // The Change button is back once the capture button is gone.
    setTimeout(() => change.current?.focus(), 0);
  };

  return (
    <div className="key-row">
      <span className="key-name">{action.name}</span>
      {capturing ? (
        <button
          type="button"
          className="key-capture"
          autoFocus
          aria-label={`Press the new keys for ${action.name}, or Escape to keep its keys`}
          onKeyDown={(event) => {
            event.preventDefault();
            event.stopPropagation();
            if (event.key === 'Escape') return endCapture();
            if (isModifier(event.key)) return;
            const press = pressOf(event);
            const refused = changeKey(action.id, press);
            setMessage({
              id: action.id,
              refused: refused !== null,
              text: refused ?? `${action.name}: ${keyLabel(keysOf(action.id)[0] ?? press)}.`,
            });
            endCapture();
          }}
          onBlur={() => setCapturing(false)}
        >
          Press the keys…
        </button>
      ) : (
        <kbd className="key-keys">{keys}</kbd>
      )}
      <Button ref={change} variant="outline" size="sm" aria-label={`Change the keys for ${action.name}`} onClick={() => (setMessage(null), setCapturing(true))}>
        Change
      </Button>
      {changed && (
        <Button variant="ghost" size="sm" aria-label={`Reset the keys for ${action.name}`} onClick={() => (resetKey(action.id), setMessage(null))}>
          Reset
        </Button>
      )}
      {message && (
        <p role={message.refused ? 'alert' : 'status'} className={message.refused ? 'key-message is-refused' : 'key-message'}>
          {message.text}
        </p>
      )}
    </div>
  );
}
