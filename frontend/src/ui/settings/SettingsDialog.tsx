// The settings: lite mode, density, theme, update channel and the keys, each taking effect at once.
import { useState } from 'react';
import {
  densityFor,
  liteNeed,
  screenSize,
  writeDensityChoice,
  writeLiteChoice,
  writeUpdateChannel,
  type DensityChoice,
  type LiteChoice,
  type LiteNeed,
  type UpdateChannel,
} from '../../services/preferences/preferences';
import { useTheme, type Theme } from '../../services/preferences/theme';
import { Button, Dialog, Field, Select, type SelectOption } from '../kit';
import { KeySection } from '../shortcuts/KeySection';
import { useDensityChoice, useLiteChoice, useUpdateChannel } from '../usePreferences';
import { CHANNELS, UPDATES_HINT } from '../../services/updates/texts';

export function automaticLiteDetail(need: LiteNeed, memoryGb: number | null): string {
  if (need === 'no-webgl2') return "On here: this computer's graphics have no WebGL2";
  if (need === 'low-memory') return `On here: this computer has ${memoryGb} GB of memory`;
  return 'Off here: this computer has the memory and graphics for full quality';
}

export function liteOptions(need: LiteNeed, memoryGb: number | null): SelectOption<LiteChoice>[] {
  return [
    { value: 'automatic', label: 'Automatic', detail: automaticLiteDetail(need, memoryGb) },
    { value: 'on', label: 'On' },
    need === 'no-webgl2'
      ? { value: 'off', label: 'Off', disabled: true, detail: "Not here: this computer's graphics have no WebGL2" }
      : { value: 'off', label: 'Off' },
  ];
}

export function densityOptions(automatic: 'compact' | 'comfortable'): SelectOption<DensityChoice>[] {
  return [
    { value: 'automatic', label: 'Automatic', detail: `${automatic === 'compact' ? 'Compact' : 'Comfortable'} on this screen` },
    { value: 'comfortable', label: 'Comfortable' },
    { value: 'compact', label: 'Compact' },
  ];
}

const THEME_OPTIONS: SelectOption<Theme>[] = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
];

const CHANNEL_OPTIONS: SelectOption<UpdateChannel>[] = [...CHANNELS];

export function SettingsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Settings"
      description="Kept on this computer. Each takes effect at once."
      size="md"
      footer={
        <Button variant="secondary" onClick={() => onOpenChange(false)}>
          Close
        </Button>
      }
    >
      <SettingsFields />
    </Dialog>
  );
}

function SettingsFields() {
  // The machine's facts are read each time the dialog opens.
  const [facts] = useState(() => ({ ...liteNeed(), automaticDensity: densityFor('automatic', screenSize()) }));
  const lite = useLiteChoice();
  const density = useDensityChoice();
  const channel = useUpdateChannel();
  const theme = useTheme((state) => state.theme);
  const setTheme = useTheme((state) => state.setTheme);
  return (
    <div className="settings-fields">
      <Field
        label="Lite mode"
        hint="A lighter preview for small laptops: half its resolution, and light copies of every video above 720p. Exports keep their full quality."
      >
        <Select value={lite} onValueChange={writeLiteChoice} options={liteOptions(facts.need, facts.memoryGb)} />
      </Field>
      <Field label="Density" hint="Compact fits more of the editor on a small screen.">
        <Select value={density} onValueChange={writeDensityChoice} options={densityOptions(facts.automaticDensity)} />
      </Field>
      <Field label="Theme">
        <Select value={theme} onValueChange={setTheme} options={THEME_OPTIONS} />
      </Field>
      <Field label="Updates" hint={UPDATES_HINT}>
        <Select value={channel} onValueChange={writeUpdateChannel} options={CHANNEL_OPTIONS} />
      </Field>
      <KeySection />
    </div>
  );
}
