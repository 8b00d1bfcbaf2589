// A small PNG encoder for test pictures (8-bit RGB, Sub filter), so tests know every pixel.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export type PixelFn = (x: number, y: number) => [number, number, number];

export function encodePng(width: number, height: number, pixel: PixelFn): Buffer {
  const stride = width * 3;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (stride + 1);
    raw[row] = 1; // Sub: keeps position-coded pictures tiny
    let prev = [0, 0, 0];
    for (let x = 0; x < width; x++) {
      const px = pixel(x, y);
      for (let c = 0; c < 3; c++) {
        raw[row + 1 + x * 3 + c] = (px[c] - prev[c]) & 0xff;
      }
      prev = px;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', new Uint8Array(0)),
  ]);
}

export function pngDataUrl(width: number, height: number, pixel: PixelFn): string {
  return `data:image/png;base64,${encodePng(width, height, pixel).toString('base64')}`;
}

/**
 * Every pixel tells where it is: red and green are x and y modulo 256, blue the 256-pixel tile.
 * Written without closures so its source can be evaluated in the page as well.
 */
export const positionPixel: PixelFn = (x, y) => [x & 255, y & 255, ((x >> 8) * 40 + (y >> 8) * 8 + 3) & 255];
