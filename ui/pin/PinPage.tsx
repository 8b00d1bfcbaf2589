// The pin page: the pinned picture edge to edge in its borderless window, moved by dragging,
// with copy, opacity and close buttons and the opacity tag shown while the pointer is over it.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { currentLabel, invoke, shell } from '../shell/bridge';
import { Icon } from '../shell/icons';
import { WindowDrag } from '../shell/window-drag';
import { opacityText, PinController, TEXTS } from './controller';
import './pin.css';

export function PinPage() {
  const ctl = useMemo(
    () =>
      new PinController({
        invoke,
        label: currentLabel,
        logError: (what, error) => console.error(`${what}:`, error),
      }),
    [],
  );
  const drag = useMemo(() => new WindowDrag(shell.startWindowDrag), []);
  const [, setVersion] = useState(0);

  useEffect(() => {
    const unsubscribe = ctl.subscribe(() => setVersion((v) => v + 1));
    void ctl.start();
    const onKey = (e: KeyboardEvent) => ctl.keyDown(e);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      unsubscribe();
      ctl.dispose();
    };
  }, [ctl]);

  const onPointerDown = (e: PointerEvent) => {
    // The buttons are controls, not part of the drag region.
    if ((e.target as Element | null)?.closest?.('button')) return drag.up();
    drag.down(e);
  };

  return (
    <div
      class="pin-root"
      title={TEXTS.tooltip}
      data-drag-region=""
      onPointerDown={onPointerDown}
      onPointerMove={(e) => drag.move(e)}
      onPointerUp={() => drag.up()}
      onDblClick={() => ctl.close()}
    >
      {ctl.picture && (
        <img
          class="pin-picture"
          src={ctl.picture}
          alt={TEXTS.alt}
          draggable={false}
          data-drag-region=""
          style={{ opacity: ctl.opacity }}
        />
      )}
      <div class="pin-buttons">
        <button type="button" class="pin-button" title={TEXTS.copy} aria-label={TEXTS.copy} onClick={() => void ctl.copy()}>
          <Icon name="copy" size={15} />
        </button>
        <button
          type="button"
          class="pin-button"
          title={TEXTS.opacity}
          aria-label={TEXTS.opacity}
          onClick={() => ctl.cycleOpacity()}
        >
          <Icon name="eye" size={15} />
        </button>
        <button
          type="button"
          class="pin-button pin-button-close"
          title={TEXTS.close}
          aria-label={TEXTS.close}
          onClick={() => ctl.close()}
        >
          <Icon name="close" size={15} />
        </button>
      </div>
      <span class="pin-opacity">{opacityText(ctl.opacity)}</span>
    </div>
  );
}
