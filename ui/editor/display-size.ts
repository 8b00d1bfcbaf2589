// How big the editor window shows a picture: scaled down to the free area, never up.

export interface DisplayParams {
  displayW: number;
  displayH: number;
  exportRatio: number;
}

/** The window keeps 40 px of width and 120 px of height free around the picture. */
export function displayParams(
  picture: { width: number; height: number },
  inner: { width: number; height: number },
): DisplayParams {
  const freeW = inner.width - 40;
  const freeH = inner.height - 120;
  const scale = Math.min(1, freeW / picture.width, freeH / picture.height);
  const displayW = Math.round(picture.width * scale);
  const displayH = Math.round(picture.height * scale);
  return { displayW, displayH, exportRatio: picture.width / displayW };
}
