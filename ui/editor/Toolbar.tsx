// The floating toolbar: grip, tools, colour and size triggers with their popovers, history,
// the output actions and close.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Icon } from '../shell/icons';
import { currentShortcutPlatform, shortcutText } from '../shell/shortcuts';
import type { BusyFlags } from './actions';
import { PALETTE, SIZE_IDS, SIZES, TOOLS, sameColour, toolTooltip, type SizeId, type ToolId } from './tools';

export type Popover = 'colour' | 'size' | null;

const PLATFORM = currentShortcutPlatform();
const keys = (shortcut: string) => shortcutText(shortcut, PLATFORM);

export interface ToolbarProps {
  tool: ToolId;
  colour: string;
  size: SizeId;
  canUndo: boolean;
  canRedo: boolean;
  busy: BusyFlags;
  popover: Popover;
  /** Popovers open upward (toolbar above the picture or at the window's bottom). */
  popoversUp: boolean;
  onTool(tool: ToolId): void;
  onPopover(p: Popover): void;
  onColour(colour: string, closePopover: boolean): void;
  onSize(size: SizeId): void;
  onUndo(): void;
  onRedo(): void;
  onDelete(): void;
  onOcr(): void;
  onPin(): void;
  onUpload(): void;
  onCopy(): void;
  onSave(): void;
  onClose(): void;
}

function Separator() {
  return <span class="vk-sep" aria-hidden="true" />;
}

/** The colour input wants lower-case #rrggbb. */
function inputColour(colour: string): string {
  return /^#[0-9a-f]{6}$/i.test(colour) ? colour.toLowerCase() : '#000000';
}

function ColourPopover(props: { colour: string; onColour(colour: string, closePopover: boolean): void }) {
  return (
    <div class="vk-popover" role="dialog" aria-label="Rang">
      <div class="vk-popover-title">Rang</div>
      <div class="vk-palette">
        {PALETTE.map((c) => (
          <button
            type="button"
            key={c}
            class={`vk-swatch${sameColour(c, props.colour) ? ' is-current' : ''}`}
            style={{ background: c }}
            title={c}
            aria-label={c}
            aria-pressed={sameColour(c, props.colour)}
            onClick={() => props.onColour(c, true)}
          />
        ))}
        <label class="vk-swatch vk-swatch-custom" title="Boshqa rang">
          <span aria-hidden="true">+</span>
          <input
            type="color"
            aria-label="Boshqa rang"
            value={inputColour(props.colour)}
            onInput={(e) => props.onColour((e.currentTarget as HTMLInputElement).value, false)}
          />
        </label>
      </div>
    </div>
  );
}

function SizePopover(props: { colour: string; size: SizeId; onSize(size: SizeId): void }) {
  return (
    <div class="vk-popover vk-popover-size" role="dialog" aria-label="Qalinlik">
      <div class="vk-popover-title">Qalinlik</div>
      {SIZE_IDS.map((s) => (
        <button
          type="button"
          key={s}
          class={`vk-size-row${s === props.size ? ' is-current' : ''}`}
          aria-pressed={s === props.size}
          aria-label={s}
          onClick={() => props.onSize(s)}
        >
          <span class="vk-size-bar" style={{ height: `${SIZES[s].stroke}px`, background: props.colour }} />
          <span class="vk-size-letter">{s}</span>
        </button>
      ))}
    </div>
  );
}

/**
 * Keeps the toolbar within 96 % of the window width. Its content is wider than a small window,
 * so it is zoomed down as a whole rather than cut or scrolled (its popovers hang off it).
 */
function useFitToWindow(ref: { current: HTMLElement | null }) {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const fit = () => {
      el.style.zoom = '1';
      const natural = el.offsetWidth;
      const limit = window.innerWidth * 0.96;
      el.style.zoom = natural > limit && natural > 0 ? String(limit / natural) : '1';
    };
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, []);
}

export function Toolbar(p: ToolbarProps) {
  const toggle = (which: Exclude<Popover, null>) => p.onPopover(p.popover === which ? null : which);
  const ref = useRef<HTMLDivElement>(null);
  useFitToWindow(ref);
  return (
    <div class="vk-toolbar" ref={ref} role="toolbar" aria-label="Annotatsiya asboblari">
      <span class="vk-grip" title="Ko'chirish">
        <Icon name="grip" size={18} />
      </span>
      {TOOLS.map((t) => (
        <button
          type="button"
          key={t.id}
          class={`vk-btn vk-tool${t.id === p.tool ? ' is-current' : ''}`}
          title={toolTooltip(t)}
          aria-label={t.label}
          aria-pressed={t.id === p.tool}
          onClick={() => p.onTool(t.id)}
        >
          <Icon name={t.glyph} />
        </button>
      ))}
      <Separator />
      <div class={`vk-triggers${p.popoversUp ? ' opens-up' : ''}`}>
        <button
          type="button"
          class={`vk-btn vk-trigger${p.popover === 'colour' ? ' is-open' : ''}`}
          title="Rang"
          aria-label="Rang tanlash"
          aria-haspopup="dialog"
          aria-expanded={p.popover === 'colour'}
          onClick={() => toggle('colour')}
        >
          <span class="vk-colour-dot" style={{ background: p.colour }} />
          <span class="vk-chev">
            <Icon name="chev" size={12} />
          </span>
        </button>
        <button
          type="button"
          class={`vk-btn vk-trigger${p.popover === 'size' ? ' is-open' : ''}`}
          title="Qalinlik"
          aria-label="Qalinlik tanlash"
          aria-haspopup="dialog"
          aria-expanded={p.popover === 'size'}
          onClick={() => toggle('size')}
        >
          <span class="vk-size-glyph" aria-hidden="true">
            <i style={{ height: '5px' }} />
            <i style={{ height: '9px' }} />
            <i style={{ height: '13px' }} />
          </span>
          <span class="vk-chev">
            <Icon name="chev" size={12} />
          </span>
        </button>
        {p.popover === 'colour' && <ColourPopover colour={p.colour} onColour={p.onColour} />}
        {p.popover === 'size' && <SizePopover colour={p.colour} size={p.size} onSize={p.onSize} />}
      </div>
      <Separator />
      <button type="button" class="vk-btn" title={`Undo (${keys('Cmd+Z')})`} aria-label="Undo" disabled={!p.canUndo} onClick={p.onUndo}>
        <Icon name="undo" />
      </button>
      <button type="button" class="vk-btn" title={`Redo (${keys('Cmd+Shift+Z')})`} aria-label="Redo" disabled={!p.canRedo} onClick={p.onRedo}>
        <Icon name="redo" />
      </button>
      <button type="button" class="vk-btn" title="O'chirish (Del)" aria-label="O'chirish" onClick={p.onDelete}>
        <Icon name="trash" />
      </button>
      <Separator />
      <button
        type="button"
        class={`vk-btn${p.busy.ocr ? ' is-busy' : ''}`}
        title="OCR — matnni nusxala"
        aria-label="OCR"
        aria-busy={p.busy.ocr}
        disabled={p.busy.ocr}
        onClick={p.onOcr}
      >
        <Icon name="ocr" />
      </button>
      <button type="button" class="vk-btn" title="Ekranga qada (Pin)" aria-label="Pin" onClick={p.onPin}>
        <Icon name="pin" />
      </button>
      <button
        type="button"
        class={`vk-btn${p.busy.upload ? ' is-busy' : ''}`}
        title="Cloud-link — yuklab qisqa link ol"
        aria-label="Cloud-link"
        aria-busy={p.busy.upload}
        disabled={p.busy.upload}
        onClick={p.onUpload}
      >
        <Icon name="link" />
      </button>
      <Separator />
      <button type="button" class="vk-action vk-action-copy" title={`Nusxa (${keys('Cmd+C')})`} onClick={p.onCopy}>
        <Icon name="copy" size={16} />
        <span>Nusxa</span>
      </button>
      <button type="button" class="vk-action vk-action-save" title={`Saqlash (${keys('Cmd+S')})`} onClick={p.onSave}>
        <Icon name="save" size={16} />
        <span>Saqlash</span>
      </button>
      <button type="button" class="vk-close" title="Yopish (Esc)" aria-label="Yopish" onClick={p.onClose}>
        <Icon name="close" />
      </button>
    </div>
  );
}
