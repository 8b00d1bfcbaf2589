// The pixelation of "blur" objects: every block of p × p raster pixels, from the top-left
// corner, becomes the average of its pixels (red, green, blue and alpha averaged separately);
// blocks cut by the right or bottom edge are smaller.

export function pixelate(data: Uint8ClampedArray, width: number, height: number, block: number): void {
  const p = Math.max(1, Math.floor(block));
  for (let by = 0; by < height; by += p) {
    const yEnd = Math.min(by + p, height);
    for (let bx = 0; bx < width; bx += p) {
      const xEnd = Math.min(bx + p, width);
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (let y = by; y < yEnd; y++) {
        let i = (y * width + bx) * 4;
        for (let x = bx; x < xEnd; x++, i += 4) {
          r += data[i];
          g += data[i + 1];
          b += data[i + 2];
          a += data[i + 3];
        }
      }
      const n = (yEnd - by) * (xEnd - bx);
      r = Math.round(r / n);
      g = Math.round(g / n);
      b = Math.round(b / n);
      a = Math.round(a / n);
      for (let y = by; y < yEnd; y++) {
        let i = (y * width + bx) * 4;
        for (let x = bx; x < xEnd; x++, i += 4) {
          data[i] = r;
          data[i + 1] = g;
          data[i + 2] = b;
          data[i + 3] = a;
        }
      }
    }
  }
}
