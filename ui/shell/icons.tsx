// The thirty interface glyphs, drawn in a 24 × 24 unit box.
export type IconName =
  | 'select' | 'app-window' | 'pen' | 'line' | 'arrow' | 'rect' | 'ellipse' | 'marker' | 'text' | 'blur'
  | 'undo' | 'redo' | 'trash' | 'back' | 'bolt' | 'ocr' | 'pin' | 'link' | 'copy' | 'save' | 'close'
  | 'check' | 'camera' | 'clock' | 'gear' | 'folder' | 'eye' | 'chev' | 'search' | 'grip';

export function Icon(_props: { name: IconName | string; size?: number }) {
  return null;
}
