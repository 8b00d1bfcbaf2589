// Editor benchmark in Chromium: Render PNG of a 3840 × 2160 picture carrying 30 annotations
// (measured from the "Nusxa" click to the copy_png call, so it includes the PNG encoding and the
// base64 text), and frame times while drawing a pen stroke over a 4K picture.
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

// A screenshot-like 4K picture: panels, text rows, a gradient and a little noise.
const FAKE_CORE = `(() => {
  window.__calls = [];
  const picture = () => {
    const w = 3840, h = 2160, c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, w, h);
    grad.addColorStop(0, '#1d2b3a'); grad.addColorStop(1, '#3a2b1d');
    g.fillStyle = grad; g.fillRect(0, 0, w, h);
    for (let i = 0; i < 40; i++) {
      g.fillStyle = 'hsl(' + (i * 37) % 360 + ',35%,' + (20 + (i % 5) * 12) + '%)';
      g.fillRect((i * 331) % (w - 600), (i * 197) % (h - 400), 600, 400);
    }
    g.fillStyle = '#eee'; g.font = '28px sans-serif';
    for (let y = 60; y < h; y += 44) g.fillText('Vorlek benchmark row ' + y + ' — lorem ipsum dolor sit amet 0123456789', 80 + (y % 300), y);
    const noise = g.getImageData(0, 0, 800, 800);
    for (let i = 0; i < noise.data.length; i += 4) noise.data[i] ^= (i * 2654435761) >>> 28;
    g.putImageData(noise, 2800, 1200);
    return { data_url: c.toDataURL('image/png'), width: w, height: h };
  };
  const handlers = {
    get_editor_image: picture,
    copy_png: () => { window.__copiedAt = performance.now(); return null; },
    save_to_history: () => 'vorlek-bench.png',
  };
  window.__VORLEK_FAKE__ = {
    label: 'editor',
    async invoke(name, args) {
      window.__calls.push(name);
      const h = handlers[name];
      if (!h) throw 'unknown command ' + name;
      return h(args);
    },
  };
  addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('.vk-action-copy')) window.__clickedAt = performance.now();
  }, true);
})();`;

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
  await page.addInitScript(FAKE_CORE);
  const t0 = Date.now();
  await page.goto(base + 'editor.html');
  await page.locator('.vk-toolbar').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('.vk-canvas canvas').length >= 2);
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
{
  const { page, context, box, openMs } = await openEditor();
  console.log(`picture 3840×2160 shown at ${box.width}×${box.height}; page ready in ${openMs} ms`);
  const tools = ['p', 'l', 'a', 'r', 'o', 'h', 'b', 't'];
  for (let i = 0; i < 30; i++) {
    const key = tools[i % tools.length];
    const x = 60 + (i % 6) * 260;
    const y = 60 + Math.floor(i / 6) * 170;
    await page.keyboard.press(key);
    if (key === 't') {
      await page.mouse.click(box.x + x, box.y + y);
      await page.keyboard.type('Izoh ' + i);
      await page.keyboard.press('Enter');
    } else {
      await drag(page, box, [x, y], [x + 200, y + 120]);
    }
  }
  const renders = [];
  for (let run = 0; run < 5; run++) {
    await page.evaluate(() => {
      window.__copiedAt = 0;
    });
    await page.locator('.vk-action-copy').click();
    await page.waitForFunction(() => window.__copiedAt > 0, null, { timeout: 60000 });
    renders.push(await page.evaluate(() => window.__copiedAt - window.__clickedAt));
  }
  const r = stats(renders);
  console.log(`Render PNG 3840×2160, 30 objects (click → copy_png), ${r.n} runs: ${renders.map(ms).join(', ')}`);
  console.log(`  median ${ms(r.median)}, max ${ms(r.max)}`);
  await context.close();
}

// ---- frame times while drawing on a 4K picture
{
  const { page, context, box } = await openEditor();
  await page.keyboard.press('p');
  await page.evaluate(() => {
    window.__frames = [];
    window.__longTasks = [];
    const loop = (t) => {
      window.__frames.push(t);
      window.__raf = requestAnimationFrame(loop);
    };
    window.__raf = requestAnimationFrame(loop);
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push(e.duration);
    }).observe({ type: 'longtask' });
  });
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.down();
  const moves = 400;
  const t0 = Date.now();
  for (let i = 1; i <= moves; i++) {
    const a = i / 40;
    await page.mouse.move(box.x + 100 + i * 3.5, box.y + 450 + Math.sin(a) * 300);
  }
  await page.mouse.up();
  const wall = Date.now() - t0;
  const { frames, longTasks } = await page.evaluate(() => {
    cancelAnimationFrame(window.__raf);
    return { frames: window.__frames, longTasks: window.__longTasks };
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  const f = stats(gaps);
  console.log(`pen stroke over 4K picture: ${moves} pointer moves in ${wall} ms, ${frames.length} frames`);
  console.log(
    `  frame interval median ${ms(f.median)}, p95 ${ms(f.p95)}, max ${ms(f.max)}; frames over 20 ms: ${gaps.filter((g) => g > 20).length}; long tasks: ${longTasks.length}`,
  );
  await context.close();
}

await browser.close();
server.close();
