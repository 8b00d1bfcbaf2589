// The thirty interface glyphs and the logo tile.
import type { JSX } from 'preact';
import { useId } from 'preact/hooks';

export type IconName =
  | 'select' | 'app-window' | 'pen' | 'line' | 'arrow' | 'rect' | 'ellipse' | 'marker' | 'text' | 'blur'
  | 'undo' | 'redo' | 'trash' | 'back' | 'bolt' | 'ocr' | 'pin' | 'link' | 'copy' | 'save' | 'close'
  | 'check' | 'camera' | 'clock' | 'gear' | 'folder' | 'eye' | 'chev' | 'search' | 'grip';

/** A small filled dot; the only filled marks of the set. */
const dot = (cx: number, cy: number, r = 1.25) => <circle cx={cx} cy={cy} r={r} fill="currentColor" stroke="none" />;

// Every glyph lives in a 24 × 24 box and is stroked by the <svg> below.
const GLYPHS: Record<IconName, JSX.Element> = {
  select: <path d="M5.5 3.5v15.2l4.1-3.9 2.7 5.9 2.6-1.2-2.7-5.8 5.6-.3z" />,
  'app-window': (
    <>
      <rect x="3" y="4.5" width="18" height="15" rx="2.5" />
      <path d="M3 9h18" />
      {dot(6, 6.8, 0.9)}
      {dot(8.6, 6.8, 0.9)}
    </>
  ),
  pen: (
    <>
      <path d="M4 20l.9-4.1L15.6 5.2a2.1 2.1 0 0 1 3 3L7.9 19.1z" />
      <path d="M13.6 7.2l3.1 3.1" />
    </>
  ),
  line: <path d="M5 19L19 5" />,
  arrow: (
    <>
      <path d="M5 19L18 6" />
      <path d="M10.5 6H18v7.5" />
    </>
  ),
  rect: <rect x="4" y="5" width="16" height="14" rx="2.5" />,
  ellipse: <ellipse cx="12" cy="12" rx="8.5" ry="6.5" />,
  marker: (
    <>
      <path d="M13.8 4.6l5.6 5.6-7.3 7.3-5.6-5.6z" />
      <path d="M6.5 11.9l-2 4.6 2.9 1.1 1.4-1.4" />
      <path d="M4 20.5h16" />
    </>
  ),
  text: (
    <>
      <path d="M5 7V4.5h14V7" />
      <path d="M12 4.5v15" />
      <path d="M9 19.5h6" />
    </>
  ),
  blur: (
    <>
      <rect x="4" y="4" width="4.6" height="4.6" rx="1" />
      <rect x="15.4" y="4" width="4.6" height="4.6" rx="1" />
      <rect x="9.7" y="9.7" width="4.6" height="4.6" rx="1" />
      <rect x="4" y="15.4" width="4.6" height="4.6" rx="1" />
      <rect x="15.4" y="15.4" width="4.6" height="4.6" rx="1" />
    </>
  ),
  undo: (
    <>
      <path d="M9 14L4 9l5-5" />
      <path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11" />
    </>
  ),
  redo: (
    <>
      <path d="M15 14l5-5-5-5" />
      <path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13" />
    </>
  ),
  trash: (
    <>
      <path d="M4 7h16" />
      <path d="M9.5 7V4.5h5V7" />
      <path d="M6 7l1 12.5A1.6 1.6 0 0 0 8.6 21h6.8a1.6 1.6 0 0 0 1.6-1.5L18 7" />
      <path d="M10 11v6M14 11v6" />
    </>
  ),
  back: <path d="M15 5l-7 7 7 7" />,
  bolt: <path d="M13 3L5 13.5h6.5l-1 7.5L19 10h-6.5z" />,
  ocr: (
    <>
      <path d="M4 8V5.5A1.5 1.5 0 0 1 5.5 4H8" />
      <path d="M16 4h2.5A1.5 1.5 0 0 1 20 5.5V8" />
      <path d="M20 16v2.5a1.5 1.5 0 0 1-1.5 1.5H16" />
      <path d="M8 20H5.5A1.5 1.5 0 0 1 4 18.5V16" />
      <path d="M8 10h8M8 14h5.5" />
    </>
  ),
  pin: (
    <>
      <path d="M8.5 4h7" />
      <path d="M10 4v5.5l-3 4h10l-3-4V4" />
      <path d="M12 13.5v7" />
    </>
  ),
  link: (
    <>
      <path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.2 1.2" />
      <path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.2-1.2" />
    </>
  ),
  copy: (
    <>
      <rect x="8.5" y="8.5" width="11.5" height="11.5" rx="2.5" />
      <path d="M15.5 8.5V6.5A2.5 2.5 0 0 0 13 4H6.5A2.5 2.5 0 0 0 4 6.5V13a2.5 2.5 0 0 0 2.5 2.5h2" />
    </>
  ),
  save: (
    <>
      <path d="M12 4v11" />
      <path d="M7.5 10.5L12 15l4.5-4.5" />
      <path d="M5 19.5h14" />
    </>
  ),
  close: <path d="M6 6l12 12M18 6L6 18" />,
  check: <path d="M5 12.5l5 5L19 7" />,
  camera: (
    <>
      <path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5" />
      <path d="M9.5 14.5l5-5" />
      {dot(12, 12, 1.4)}
    </>
  ),
  clock: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 7.5V12l3 2" />
    </>
  ),
  gear: (
    <>
      <circle cx="12" cy="12" r="3.2" />
      <path d="M17.6 12h3M15.96 15.96l2.12 2.12M12 17.6v3M8.04 15.96l-2.12 2.12M6.4 12h-3M8.04 8.04L5.92 5.92M12 6.4v-3M15.96 8.04l2.12-2.12" />
    </>
  ),
  folder: <path d="M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z" />,
  eye: (
    <>
      <path d="M2.5 12C5 7.2 8.3 5 12 5s7 2.2 9.5 7c-2.5 4.8-5.8 7-9.5 7s-7-2.2-9.5-7z" />
      <circle cx="12" cy="12" r="3" />
    </>
  ),
  chev: <path d="M6 9.5l6 6 6-6" />,
  search: (
    <>
      <circle cx="10.5" cy="10.5" r="6" />
      <path d="M15 15l5 5" />
    </>
  ),
  grip: (
    <>
      {dot(9, 6, 1.35)}
      {dot(15, 6, 1.35)}
      {dot(9, 12, 1.35)}
      {dot(15, 12, 1.35)}
      {dot(9, 18, 1.35)}
      {dot(15, 18, 1.35)}
    </>
  ),
};

export const ICON_NAMES = Object.keys(GLYPHS) as IconName[];

export type IconProps = { name: IconName | string; size?: number } & Omit<
  JSX.SVGAttributes<SVGSVGElement>,
  'name' | 'size'
>;

/** A named glyph stroked in the current text colour; an unknown name draws nothing. */
export function Icon({ name, size = 20, ...rest }: IconProps) {
  const glyph = Object.prototype.hasOwnProperty.call(GLYPHS, name) ? GLYPHS[name as IconName] : null;
  if (!glyph) return null;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={1.7}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {glyph}
    </svg>
  );
}

export interface LogoMarkProps {
  /** Side of the tile, px. */
  size?: number;
  /** Side of the mark inside it, px. */
  svg?: number;
  radius?: number;
  glow?: boolean;
}

const LOGO_GLOW =
  '0 6px 18px -4px rgba(0,0,0,.6), inset 0 0 26px rgba(255,106,43,.22), inset 0 1px 0 rgba(255,255,255,.06)';

/** The brand tile: two corner brackets with a cut line and a centre dot on a dark rounded square. */
export function LogoMark({ size = 58, svg = 40, radius = 13, glow = true }: LogoMarkProps) {
  // Gradient ids must stay unique when several tiles share a document.
  const id = useId().replace(/[^A-Za-z0-9_-]/g, '');
  const hot = `vk-logo-hot-${id}`;
  const light = `vk-logo-light-${id}`;
  return (
    <div
      role="img"
      aria-label="vorlek"
      style={{
        width: `${size}px`,
        height: `${size}px`,
        flex: 'none',
        borderRadius: `${radius}px`,
        background: 'linear-gradient(150deg, #211c19, #0a0908)',
        boxShadow: glow ? LOGO_GLOW : 'none',
        display: 'grid',
        placeItems: 'center',
      }}
    >
      <svg width={svg} height={svg} viewBox="0 0 48 48" fill="none" aria-hidden="true" focusable="false">
        <defs>
          <linearGradient id={hot} gradientUnits="userSpaceOnUse" x1="14" y1="13" x2="35" y2="35">
            <stop offset="0" stop-color="#FFA24D" />
            <stop offset="0.55" stop-color="#FF6A2B" />
            <stop offset="1" stop-color="#FF3D6E" />
          </linearGradient>
          <linearGradient id={light} gradientUnits="userSpaceOnUse" x1="30" y1="18" x2="18" y2="30">
            <stop offset="0" stop-color="#FFF4E9" />
            <stop offset="1" stop-color="#FFCFA0" />
          </linearGradient>
        </defs>
        <g stroke={`url(#${hot})`} stroke-width={3.4} stroke-linecap="round" stroke-linejoin="round">
          <path d="M28 13h8v8" />
          <path d="M12 27v8h8" />
        </g>
        <path d="M18.5 29.5l11-11" stroke={`url(#${light})`} stroke-width={2.6} stroke-linecap="round" />
        <circle cx="24" cy="24" r="2.3" fill={`url(#${light})`} />
        <circle cx="24" cy="24" r="0.8" fill="#141210" />
      </svg>
    </div>
  );
}
