// The page's interface kit.
export { Badge, type BadgeTone } from './Badge';
export { Button, IconButton, declaredShortcut, type ButtonSize, type ButtonVariant } from './Button';
export { Chip, ChipRow } from './Chip';
export { Dialog, type DialogSize } from './Dialog';
export { EmptyState } from './EmptyState';
export { Field, Input, Label, TextArea } from './Field';
export { Icon } from './Icon';
export { Menu, type MenuEntry, type MenuItem, type MenuSubmenu } from './Menu';
export { Progress } from './Progress';
export { Select, type SelectOption } from './Select';
export { Switch } from './Switch';
export { Tabs, type TabItem } from './Tabs';
export { Tooltip } from './Tooltip';
export { scrollingAncestor, useDrawWhenNear } from './useDrawWhenNear';
