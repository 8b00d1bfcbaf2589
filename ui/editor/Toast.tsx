// One toast notice at the bottom of the window. The live region stays in the page so that
// assistive technology hears each new text; only the notice inside it comes and goes.
import { Icon } from '../shell/icons';
import type { ToastState } from './toasts';

export function Toast({ toast }: { toast: ToastState }) {
  return (
    <div class="vk-toast-live" role="status" aria-live="polite">
      {toast.text !== '' && (
        <div class="vk-toast" data-kind={toast.kind}>
          {toast.kind === 'ok' ? (
            <span class="vk-toast-glyph vk-toast-ok">
              <Icon name="check" size={16} />
            </span>
          ) : toast.kind === 'err' ? (
            <span class="vk-toast-glyph vk-toast-err">
              <Icon name="close" size={16} />
            </span>
          ) : (
            <span class="vk-spinner" aria-hidden="true" />
          )}
          <span class="vk-toast-text">{toast.text}</span>
        </div>
      )}
    </div>
  );
}
