// Stand-in for the annotation editor until it is wired in: shows the crop at the editor box and
// closes the capture on Escape. Same props as the real editor.
import { useEffect } from 'preact/hooks';

export interface EditorProps {
  imageDataUrl: string;
  displayW: number;
  displayH: number;
  exportRatio: number;
  variant?: 'overlay' | 'window';
  toolbarBelow?: boolean;
  onClose?: () => void;
}

export function EditorSlot({ imageDataUrl, displayW, displayH, exportRatio, variant = 'overlay', toolbarBelow = true, onClose }: EditorProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onClose?.();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);

  return (
    <div
      class="ov-editor-slot"
      data-variant={variant}
      data-export-ratio={String(exportRatio)}
      data-toolbar-below={String(toolbarBelow)}
      style={{ width: `${displayW}px`, height: `${displayH}px`, outline: '1.5px solid var(--accent)' }}
    >
      <img src={imageDataUrl} alt="" draggable={false} style={{ width: '100%', height: '100%', display: 'block' }} />
    </div>
  );
}
