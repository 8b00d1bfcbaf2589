// The frozen picture: decoding, the full-resolution copy that crops and the magnifier read from,
// cropping and PNG encoding.
import type { Rect } from './geometry';

/**
 * Starts loading the picture. The same element is shown as the frozen layer, so the picture is
 * fetched and decoded once; `decoded` settles when it can be drawn.
 */
export function loadPicture(url: string): { image: HTMLImageElement; decoded: Promise<HTMLImageElement> } {
  const image = new Image();
  image.decoding = 'async';
  image.draggable = false;
  image.alt = '';
  image.src = url;
  const failed = () => new Error(`picture failed to load: ${url.slice(0, 64)}`);
  const decoded = image.decode().then(
    () => image,
    // decode() may refuse for reasons that do not stop drawing (e.g. the element moved between
    // documents); trust the element's own state, or wait for its load to finish.
    (): HTMLImageElement | Promise<HTMLImageElement> => {
      if (image.complete) {
        if (image.naturalWidth > 0) return image;
        throw failed();
      }
      return new Promise<HTMLImageElement>((ok, fail) => {
        image.addEventListener('load', () => ok(image), { once: true });
        image.addEventListener('error', () => fail(failed()), { once: true });
      });
    },
  );
  return { image, decoded };
}

export interface FullCopy {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D;
}

/** The picture at its own pixel size on a canvas tuned for frequent pixel reads. */
export function buildFullCopy(image: HTMLImageElement, width: number, height: number): FullCopy {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true })!;
  context.drawImage(image, 0, 0);
  return { canvas, context };
}

/** Copies picture pixels 1:1 into a new canvas of the crop's size. */
export function cropCanvas(full: FullCopy, r: Rect): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = r.width;
  canvas.height = r.height;
  const ctx = canvas.getContext('2d')!;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(full.canvas, r.left, r.top, r.width, r.height, 0, 0, r.width, r.height);
  return canvas;
}

/** The canvas as a PNG data URL, encoded off the pointer's path where the engine allows it. */
export async function pngDataUrl(canvas: HTMLCanvasElement): Promise<string> {
  const blob = await new Promise<Blob | null>((ok) => canvas.toBlob(ok, 'image/png'));
  if (!blob) return canvas.toDataURL('image/png');
  return new Promise<string>((ok, fail) => {
    const reader = new FileReader();
    reader.onload = () => ok(String(reader.result));
    reader.onerror = () => fail(reader.error);
    reader.readAsDataURL(blob);
  });
}

/** The base64 part of a data URL, as the core's PNG commands take it. */
export function base64Of(dataUrl: string): string {
  return dataUrl.slice(dataUrl.indexOf(',') + 1);
}
