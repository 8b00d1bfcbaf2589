// Editor benchmark in Chromium: Render PNG of a 3840 × 2160 picture carrying 30 annotations
// (measured from the "Nusxa" click to the copy_png call, so it includes the PNG encoding and the
// base64 text), and frame times while drawing a pen stroke over a 4K picture. The page side is
// bench/editor-scenario.js, which the WebKitGTK runner (bench/editor_webkit_bench.cpp) injects too.
//
// Usage: (cd ui && npm run build) && node bench/editor-render.mjs
// Prints figures only; asserts nothing. CHROMIUM_PATH overrides the browser.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = fileURLToPath(new URL('../ui/', import.meta.url));
const dist = join(ui, 'dist');
if (!existsSync(join(dist, 'editor.html'))) {
  console.error('ui/dist is missing: run "npm run build" in ui first');
  process.exit(1);
}
const { chromium } = await import(join(ui, 'node_modules/playwright-core/index.mjs'));

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const server = createServer(async (req, res) => {
  const rel = normalize(decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname)).replace(/^[/\\]+/, '');
  if (rel.startsWith('..')) return res.writeHead(403).end();
  try {
    const body = await readFile(join(dist, rel || 'index.html'));
    res.writeHead(200, { 'content-type': TYPES[extname(rel)] ?? 'application/octet-stream' }).end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}/`;

// The page side (fake core, what is drawn, what is timed) is shared with the WebKitGTK runner.
const SCENARIO = await readFile(fileURLToPath(new URL('./editor-scenario.js', import.meta.url)), 'utf8');

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--no-first-run', '--disable-background-networking'],
});

function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { n: s.length, median: q(0.5), p95: q(0.95), max: s[s.length - 1] };
}
const ms = (v) => `${v.toFixed(1)} ms`;

async function openEditor() {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.addInitScript({ content: SCENARIO });
  const t0 = Date.now();
  await page.goto(base + 'editor.html');
  await page.locator('.vk-toolbar').waitFor();
  await page.waitForFunction(() => window.__vorlekBench.ready());
  const box = await page.locator('.vk-canvas canvas').first().boundingBox();
  return { page, context, box, openMs: Date.now() - t0 };
}

async function drag(page, box, a, b, steps = 6) {
  await page.mouse.move(box.x + a[0], box.y + a[1]);
  await page.mouse.down();
  await page.mouse.move(box.x + b[0], box.y + b[1], { steps });
  await page.mouse.up();
}

// ---- Render PNG with 30 objects
console.log(`== Editor in Chromium ${browser.version()} (headless; input through the DevTools protocol)`);
{
  const { page, context, box, openMs } = await openEditor();
  console.log(`picture 3840×2160 shown at ${box.width}×${box.height}; page ready in ${openMs} ms`);
  const objects = await page.evaluate(() => window.__vorlekBench.objects);
  for (const o of objects) {
    await page.keyboard.press(o.key);
    if (o.text) {
      await page.mouse.click(box.x + o.from[0], box.y + o.from[1]);
      await page.keyboard.type(o.text);
      await page.keyboard.press('Enter');
    } else {
      await drag(page, box, o.from, o.to);
    }
  }
  console.log(`annotations on the canvas: ${await page.evaluate(() => window.__vorlekBench.objectCount())}`);
  const renders = [];
  for (let run = 0; run < 5; run++) {
    await page.evaluate(() => {
      window.__vorlekBench.copiedAt = 0;
    });
    await page.locator('.vk-action-copy').click();
    await page.waitForFunction(() => window.__vorlekBench.copiedAt > 0, null, { timeout: 60000 });
    renders.push(await page.evaluate(() => window.__vorlekBench.copiedAt - window.__vorlekBench.clickedAt));
  }
  const r = stats(renders);
  console.log(`Render PNG 3840×2160, 30 objects (click → copy_png), ${r.n} runs: ${renders.map(ms).join(', ')}`);
  console.log(`  median ${ms(r.median)}, max ${ms(r.max)}`);
  await context.close();
}

// ---- frame times while drawing on a 4K picture
{
  const { page, context, box } = await openEditor();
  const stroke = await page.evaluate(() => window.__vorlekBench.stroke);
  await page.keyboard.press(stroke.key);
  // The frame rate with the picture shown and no input, to read the stroke's figures against.
  await page.evaluate(() => window.__vorlekBench.startFrames());
  await new Promise((ok) => setTimeout(ok, 1000));
  const idle = stats((await page.evaluate(() => window.__vorlekBench.stopFrames())).gaps);
  await page.evaluate(() => window.__vorlekBench.startFrames());
  await page.mouse.move(box.x + stroke.from[0], box.y + stroke.from[1]);
  await page.mouse.down();
  const t0 = Date.now();
  for (const [x, y] of stroke.moves) await page.mouse.move(box.x + x, box.y + y);
  await page.mouse.up();
  const wall = Date.now() - t0;
  const moves = stroke.moves.length;
  const { gaps, frames, longTasks, pointerMoves } = await page.evaluate(() => window.__vorlekBench.stopFrames());
  const f = stats(gaps);
  console.log(`pen stroke over 4K picture: ${moves} pointer moves in ${wall} ms (page got ${pointerMoves}), ${frames} frames`);
  console.log(
    `  frame interval median ${ms(f.median)}, p95 ${ms(f.p95)}, max ${ms(f.max)}; frames over 20 ms: ${gaps.filter((g) => g > 20).length}; long tasks: ${longTasks.length}`,
  );
  console.log(`  (no input, picture shown: frame interval median ${ms(idle.median)}, max ${ms(idle.max)} over 1 s)`);
  await context.close();
}

await browser.close();
server.close();
