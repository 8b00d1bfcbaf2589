// The bar for the selected object: recolour, restack, delete.
import { Icon } from '../shell/icons';
import { OBJECT_BAR_COLOURS, sameColour } from './tools';

export interface ObjectBarProps {
  colour: string;
  onColour(colour: string): void;
  onForward(): void;
  onBackward(): void;
  onDelete(): void;
}

export function ObjectBar(p: ObjectBarProps) {
  return (
    <div class="vk-objectbar" role="toolbar" aria-label="Obyekt">
      <span class="vk-objectbar-label">Obyekt</span>
      {OBJECT_BAR_COLOURS.map((c) => (
        <button
          type="button"
          key={c}
          class={`vk-swatch vk-swatch-small${sameColour(c, p.colour) ? ' is-current' : ''}`}
          style={{ background: c }}
          title={c}
          aria-label={c}
          onClick={() => p.onColour(c)}
        />
      ))}
      <span class="vk-sep" aria-hidden="true" />
      <button type="button" class="vk-btn vk-btn-small" title="Oldinga" aria-label="Oldinga" onClick={p.onForward}>
        <Icon name="redo" size={16} />
      </button>
      <button type="button" class="vk-btn vk-btn-small" title="Orqaga" aria-label="Orqaga" onClick={p.onBackward}>
        <Icon name="undo" size={16} />
      </button>
      <button type="button" class="vk-btn vk-btn-small" title="O'chirish (Del)" aria-label="O'chirish" onClick={p.onDelete}>
        <Icon name="trash" size={16} />
      </button>
    </div>
  );
}
