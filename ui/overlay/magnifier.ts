// Draws the magnifier: a 4× view of the 30 × 30 picture pixels around the pointer.
import { hexColour } from './geometry';
import type { FullCopy } from './picture';

export const LOUPE_SIZE = 120;
const SOURCE = 30;

/** Draws around picture pixel (cx, cy) and answers its colour, or null when it cannot be read. */
export function drawMagnifier(target: HTMLCanvasElement, full: FullCopy, cx: number, cy: number): string | null {
  const ctx = target.getContext('2d');
  if (!ctx) return null;
  ctx.clearRect(0, 0, LOUPE_SIZE, LOUPE_SIZE);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(full.canvas, cx - SOURCE / 2, cy - SOURCE / 2, SOURCE, SOURCE, 0, 0, LOUPE_SIZE, LOUPE_SIZE);
  let colour: string | null = null;
  try {
    const d = full.context.getImageData(cx, cy, 1, 1).data;
    colour = hexColour(d[0], d[1], d[2]);
  } catch {
    colour = null;
  }
  ctx.strokeStyle = 'rgba(255,178,92,0.95)';
  ctx.lineWidth = 1;
  ctx.strokeRect(56, 56, 8, 8);
  return colour;
}
