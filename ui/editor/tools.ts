// Tools, sizes and colours of the annotation editor: the fixed tables everything else reads.
import type { IconName } from '../shell/icons';

export type ToolId =
  | 'select'
  | 'pen'
  | 'line'
  | 'arrow'
  | 'rect'
  | 'ellipse'
  | 'highlighter'
  | 'text'
  | 'blur';

export interface ToolInfo {
  id: ToolId;
  /** Button label and accessible name. */
  label: string;
  glyph: IconName;
  /** Shortcut letter, lower case. */
  key: string;
}

/** In toolbar order. */
export const TOOLS: readonly ToolInfo[] = [
  { id: 'select', label: "Tanlov / ko'chirish", glyph: 'select', key: 'v' },
  { id: 'pen', label: 'Qalam', glyph: 'pen', key: 'p' },
  { id: 'line', label: 'Chiziq', glyph: 'line', key: 'l' },
  { id: 'arrow', label: "O'q", glyph: 'arrow', key: 'a' },
  { id: 'rect', label: "To'rtburchak", glyph: 'rect', key: 'r' },
  { id: 'ellipse', label: 'Ellips', glyph: 'ellipse', key: 'o' },
  { id: 'highlighter', label: 'Marker', glyph: 'marker', key: 'h' },
  { id: 'text', label: 'Matn', glyph: 'text', key: 't' },
  { id: 'blur', label: 'Blur / pikselatsiya', glyph: 'blur', key: 'b' },
];

/** Tooltip: the label and the key in round brackets. */
export function toolTooltip(tool: ToolInfo): string {
  return `${tool.label} (${tool.key.toUpperCase()})`;
}

export type SizeId = 'S' | 'M' | 'L';

export interface SizeInfo {
  /** Stroke width w in display pixels. */
  stroke: number;
  /** Font size of text objects in display pixels. */
  font: number;
  /** Mosaic block edge in raster pixels. */
  block: number;
}

export const SIZE_IDS: readonly SizeId[] = ['S', 'M', 'L'];

export const SIZES: Readonly<Record<SizeId, SizeInfo>> = {
  S: { stroke: 2, font: 16, block: 6 },
  M: { stroke: 4, font: 26, block: 10 },
  L: { stroke: 8, font: 40, block: 18 },
};

/** The highlighter is this many stroke widths wide. */
export const HIGHLIGHTER_WIDTH_FACTOR = 5;
export const HIGHLIGHTER_OPACITY = 0.4;
/** Cardinal spline tension of pen strokes. */
export const PEN_TENSION = 0.4;
/** Arrow head length and base width, in stroke widths. */
export const ARROW_HEAD_FACTOR = 3;

export const PALETTE: readonly string[] = [
  '#FF5247',
  '#FF9500',
  '#FBC02D',
  '#35D07A',
  '#4F9DFF',
  '#A855F7',
  '#FF3D6E',
  '#111111',
  '#ffffff',
];

/** The object bar offers the first six palette colours. */
export const OBJECT_BAR_COLOURS: readonly string[] = PALETTE.slice(0, 6);

export const DEFAULT_TOOL: ToolId = 'rect';
export const DEFAULT_COLOUR = '#FF5247';
export const DEFAULT_SIZE: SizeId = 'M';

export const TEXT_FONT_FAMILY = "-apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif";

/** Colours of the selection frame and the blur preview. */
export const FRAME_COLOUR = '#FF7A2E';
export const HANDLE_FILL = '#17150F';

export function sameColour(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}
