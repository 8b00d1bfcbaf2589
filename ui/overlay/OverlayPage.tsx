// The overlay selection page: one per monitor during a capture.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { currentLabel, invoke, shell } from '../shell/bridge';
import { afterNextPaint, hasNativeBackdrop, signalOverlayReady } from './backdrop';
import { OverlayController } from './controller';
import { Editor } from './editor-host';
import { magnifierPlacement, sizeLabel, type Size } from './geometry';
import type { HintKind } from './hints';
import { EditDim, FrozenPicture, FullDim, HintPill, Magnifier, SelectionBox, WindowFrame } from './Layers';
import './overlay.css';

const viewport = (): Size => ({ width: window.innerWidth, height: window.innerHeight });

/**
 * begun: settles when the page may start up (a standby page waits for its capture).
 * picksWindows: the capture starts by picking a window, as its state will say.
 */
export function OverlayPage({ begun, picksWindows }: { begun?: Promise<void>; picksWindows?: boolean } = {}) {
  const ctl = useMemo(
    () =>
      new OverlayController({
        label: currentLabel(),
        invoke,
        focusWindow: shell.focusWindow,
        viewport,
        begun,
        picksWindows,
      }),
    [],
  );
  const [, rerender] = useState(0);
  const surface = useRef<HTMLDivElement>(null);
  const editorBox = useRef<HTMLDivElement>(null);
  const paintsPicture = useMemo(() => !hasNativeBackdrop(), []);
  // One callback for the page's life: a new one each render would detach and attach the canvas.
  const magnifierRef = useCallback((el: HTMLCanvasElement | null) => ctl.attachMagnifier(el), [ctl]);

  useEffect(() => {
    ctl.surface = surface.current;
    const unsubscribe = ctl.subscribe(() => rerender((n) => n + 1));
    const onUp = (e: PointerEvent) => {
      if (e.button === 0) ctl.pointerUp();
    };
    window.addEventListener('pointerup', onUp);
    void ctl.startUp();
    return () => {
      window.removeEventListener('pointerup', onUp);
      unsubscribe();
      ctl.dispose();
    };
  }, [ctl]);

  // With a native backdrop the core dims the picture until the page's own layers are on screen,
  // which they are from the first paint after the overlay state has answered.
  const stateKnown = ctl.pictureUrl !== '';
  useEffect(() => {
    if (paintsPicture || !stateKnown) return;
    return afterNextPaint(signalOverlayReady);
  }, [paintsPicture, stateKnown]);

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    const onEditor = !!editorBox.current && editorBox.current.contains(e.target as Node);
    ctl.pointerDown({ x: e.clientX, y: e.clientY }, onEditor);
  };
  const onPointerMove = (e: PointerEvent) => ctl.pointerMove({ x: e.clientX, y: e.clientY });

  const selecting = ctl.mode === 'select';
  const rect = ctl.selection;
  const hasSelection = ctl.dragging || rect.width > 0;
  // Until the capture's state is in, what the core said of it decides the look.
  const picking = ctl.windowPicking || (ctl.picksWindowsFirst && !ctl.modeKnown && !hasSelection);
  let hint: HintKind | null = null;
  if (selecting) {
    if (picking) hint = 'window';
    else if (!hasSelection) hint = 'idle';
    else if (ctl.proposal && !ctl.dragging) hint = 'proposal';
  }
  const showFullDim = selecting && (picking ? !ctl.hovered : !hasSelection);
  const cursor = !selecting ? 'default' : picking ? 'pointer' : 'crosshair';
  const session = ctl.editor;

  return (
    <div
      ref={surface}
      class="ov-surface"
      tabIndex={-1}
      data-mode={ctl.mode}
      data-ready={String(ctl.ready)}
      data-listening={String(ctl.listening)}
      data-backdrop={paintsPicture ? 'page' : 'native'}
      style={{ cursor }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
    >
      {paintsPicture && ctl.picture && <FrozenPicture image={ctl.picture} />}
      {showFullDim && <FullDim />}
      {selecting && !ctl.windowPicking && hasSelection && (
        <SelectionBox rect={rect} size={sizeLabel(rect, ctl.scaleX, ctl.scaleY)} />
      )}
      {selecting && ctl.windowPicking && ctl.hovered && <WindowFrame win={ctl.hovered} />}
      {hint && <HintPill kind={hint} />}
      {selecting && ctl.loupeShown && ctl.ready && (
        <Magnifier
          at={ctl.pointerSeen ? magnifierPlacement(ctl.pointer, viewport()) : { x: 20, y: 20 }}
          colour={ctl.colour}
          canvasRef={magnifierRef}
        />
      )}
      {!selecting && session && (
        <>
          <EditDim box={session.box} />
          <div
            ref={editorBox}
            class="ov-editor"
            style={{ left: `${session.box.left}px`, top: `${session.box.top}px` }}
          >
            <Editor
              imageDataUrl={session.imageDataUrl}
              displayW={session.box.width}
              displayH={session.box.height}
              exportRatio={session.exportRatio}
              variant="overlay"
              toolbarBelow={session.toolbarBelow}
              toolbarInside={session.toolbarInside}
              captureRegion={session.captureRegion}
              onClose={ctl.closeEditor}
            />
          </div>
        </>
      )}
    </div>
  );
}
