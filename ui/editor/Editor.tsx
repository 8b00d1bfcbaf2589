// The annotation editor: the canvas with its toolbar, popovers, object bar and toasts. Used by
// the overlay page over the selected region and by the editor page filling its window.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../shell/bridge';
import { EditorActions, type BusyFlags, type Variant } from './actions';
import { EditorCanvas } from './canvas';
import { ObjectBar } from './ObjectBar';
import { Toast } from './Toast';
import { Toaster, type ToastState } from './toasts';
import { Toolbar, type Popover } from './Toolbar';
import './editor.css';

export interface EditorProps {
  /** The picture as a PNG data URL at its own resolution. */
  imageDataUrl: string;
  /** The canvas size in display pixels. */
  displayW: number;
  displayH: number;
  /** Picture pixels per display pixel. */
  exportRatio: number;
  variant?: Variant;
  /** Overlay variant: toolbar below the picture (true) or above it (false). */
  toolbarBelow?: boolean;
  /** Overlay variant: no room outside the picture, so the toolbar sits inside it at the bottom. */
  toolbarInside?: boolean;
  onClose?: () => void;
  /**
   * Overlay variant: the capture region the picture was cut from (picture pixels), so a Copy can
   * send only the drawing. The window variant's picture is the core's editor picture.
   */
  captureRegion?: { label: string; x: number; y: number; width: number; height: number };
}

interface Parts {
  canvas: EditorCanvas;
  actions: EditorActions;
}

/** Construction parameters are fixed for the editor's life: a new picture means a new editor. */
export function Editor(props: EditorProps) {
  const variant: Variant = props.variant ?? 'overlay';
  const toolbarBelow = props.toolbarBelow ?? true;
  const canvasHost = useRef<HTMLDivElement>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const [parts, setParts] = useState<Parts | null>(null);
  const [, setVersion] = useState(0);
  const [popover, setPopoverState] = useState<Popover>(null);
  const popoverRef = useRef<Popover>(null);
  const [toast, setToast] = useState<ToastState>({ text: '', kind: 'ok' });
  const [busy, setBusy] = useState<BusyFlags>({ ocr: false, upload: false });

  const setPopover = (p: Popover) => {
    popoverRef.current = p;
    setPopoverState(p);
  };
  const close = () => propsRef.current.onClose?.();

  useLayoutEffect(() => {
    const toaster = new Toaster(setToast);
    let actions: EditorActions | null = null;
    const canvas = new EditorCanvas(
      canvasHost.current!,
      { imageDataUrl: props.imageDataUrl, displayW: props.displayW, displayH: props.displayH, exportRatio: props.exportRatio },
      {
        changed: () => setVersion((v) => v + 1),
        closePopovers: () => setPopover(null),
        escape: () => {
          if (popoverRef.current !== null) setPopover(null);
          else close();
        },
        copy: () => void actions?.copy(),
        save: () => void actions?.save(),
      },
    );
    actions = new EditorActions({
      invoke: (name, args) => invoke(name, args),
      render: () => canvas.renderPng(),
      renderDrawing: () => canvas.renderDrawing(),
      copyDrawing: (d) => {
        const region = props.captureRegion;
        if (variant === 'window') return invoke('copy_editor_drawing', { pngB64: d.pngB64, x: d.x, y: d.y });
        if (!region) return Promise.reject('kesim joyi noma\'lum');
        return invoke('copy_capture_drawing', { ...region, pngB64: d.pngB64, layer_x: d.x, layer_y: d.y });
      },
      commitText: () => canvas.commitText(),
      imageDataUrl: props.imageDataUrl,
      displayW: props.displayW,
      displayH: props.displayH,
      variant,
      close,
      toast: (text, kind) => toaster.show(text, kind),
      onBusyChange: setBusy,
    });
    setParts({ canvas, actions });
    return () => {
      toaster.dispose();
      canvas.destroy();
    };
  }, []);

  const model = parts?.canvas.model;
  const placement = variant === 'window' || props.toolbarInside ? 'bottom' : toolbarBelow ? 'below' : 'above';
  const size = { width: `${props.displayW}px`, height: `${props.displayH}px` };
  const showObjectBar = model !== undefined && model.tool === 'select' && model.selection !== null;

  return (
    <div class={`vk-editor vk-editor-${variant}`} data-placement={placement} style={variant === 'overlay' ? size : undefined}>
      <div class="vk-picture" style={size}>
        <div class="vk-canvas" ref={canvasHost} />
      </div>
      {parts && model && (
        <>
          <div class={`vk-dock vk-dock-toolbar${popover !== null ? ' has-popover' : ''}`}>
            <Toolbar
              tool={model.tool}
              colour={model.colour}
              size={model.size}
              canUndo={model.canUndo}
              canRedo={model.canRedo}
              busy={busy}
              popover={popover}
              popoversUp={placement !== 'below'}
              onTool={(t) => parts.canvas.chooseTool(t)}
              onPopover={setPopover}
              onColour={(c, closePopover) => {
                parts.canvas.setColour(c);
                if (closePopover) setPopover(null);
              }}
              onSize={(s) => {
                parts.canvas.setSize(s);
                setPopover(null);
              }}
              onUndo={() => model.undo()}
              onRedo={() => model.redo()}
              onDelete={() => model.deleteSelection()}
              onOcr={() => void parts.actions.recognise()}
              onPin={() => void parts.actions.pin()}
              onUpload={() => void parts.actions.upload()}
              onCopy={() => void parts.actions.copy()}
              onSave={() => void parts.actions.save()}
              onClose={close}
            />
          </div>
          {showObjectBar && (
            <div class="vk-dock vk-dock-objectbar">
              <ObjectBar
                colour={model.colour}
                onColour={(c) => model.applyColour(c)}
                onForward={() => model.bringForward()}
                onBackward={() => model.sendBackward()}
                onDelete={() => model.deleteSelection()}
              />
            </div>
          )}
        </>
      )}
      <Toast toast={toast} />
    </div>
  );
}
