// The editor benchmark's page side, injected at document start by both runners (Chromium:
// bench/editor-render.mjs, WebKitGTK: bench/editor_webkit_bench.cpp), so their figures measure
// the same thing:
// - a fake core answering get_editor_image with a screenshot-like 3840 × 2160 picture and
//   noting when copy_png is called;
// - what to draw: 30 annotations (`objects`, in canvas pixels, with the tool's key) and one pen
//   stroke (`stroke`), which each runner plays with its own input;
// - what is timed: Render PNG from the "Nusxa" click to the copy_png call (PNG encoding and
//   base64 included), and rAF frame intervals while the stroke is drawn.
(() => {
  const bench = {
    calls: [],
    clickedAt: 0,
    copiedAt: 0,
    pointerMoves: 0,
  };
  window.__vorlekBench = bench;

  // Panels, text rows, a gradient and a little noise: compresses like a real UI screenshot.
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
    copy_png: () => { bench.copiedAt = performance.now(); return null; },
    save_to_history: () => 'vorlek-bench.png',
  };
  window.__VORLEK_FAKE__ = {
    label: 'editor',
    async invoke(name, args) {
      bench.calls.push(name);
      const h = handlers[name];
      if (!h) throw 'unknown command ' + name;
      return h(args);
    },
  };
  addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('.vk-action-copy')) bench.clickedAt = performance.now();
  }, true);
  addEventListener('pointermove', () => { bench.pointerMoves++; }, true);

  // Pen, line, arrow, rectangle, ellipse, highlighter, blur and text, in turn, on a 6 × 5 grid:
  // a drag from `from` to `to`, or for text a click at `from` and the typed `text`.
  const tools = ['p', 'l', 'a', 'r', 'o', 'h', 'b', 't'];
  bench.objects = Array.from({ length: 30 }, (_, i) => {
    const key = tools[i % tools.length];
    const x = 60 + (i % 6) * 260;
    const y = 60 + Math.floor(i / 6) * 170;
    return key === 't' ? { key, from: [x, y], text: 'Izoh ' + i } : { key, from: [x, y], to: [x + 200, y + 120] };
  });
  // A pen stroke of 400 pointer moves: a sine wave across the picture.
  bench.stroke = {
    key: 'p',
    from: [100, 100],
    moves: Array.from({ length: 400 }, (_, k) => [100 + (k + 1) * 3.5, 450 + Math.sin((k + 1) / 40) * 300]),
  };

  /** True once the picture is on the canvas and the toolbar is there. */
  bench.ready = () => !!document.querySelector('.vk-toolbar') && document.querySelectorAll('.vk-canvas canvas').length >= 2;

  const rect = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  };
  /** Where the canvas and the "Nusxa" button are, in CSS pixels of the viewport. */
  bench.layout = () => ({
    canvas: rect(document.querySelector('.vk-canvas canvas')),
    copy: rect(document.querySelector('.vk-action-copy')),
  });

  /** The current tool's key, read from its toolbar button's tooltip ("Qalam (P)"). */
  bench.toolKey = () => {
    const m = /\((\w)\)$/.exec(document.querySelector('.vk-tool.is-current')?.title ?? '');
    return m ? m[1].toLowerCase() : null;
  };
  bench.textBoxOpen = () => document.activeElement?.tagName === 'TEXTAREA';

  /** Annotations on the canvas (Konva puts itself on window), to show the drawing registered. */
  bench.objectCount = () => {
    const stage = window.Konva?.stages?.[0];
    if (!stage) return null;
    const layers = stage.getLayers();
    return layers[layers.length - 1].getChildren((n) => n.getClassName() !== 'Transformer').length;
  };

  bench.startFrames = () => {
    bench.frames = [];
    bench.longTasks = [];
    bench.pointerMoves = 0;
    const loop = (t) => {
      bench.frames.push(t);
      bench.raf = requestAnimationFrame(loop);
    };
    bench.raf = requestAnimationFrame(loop);
    // Long tasks are reported by Chromium only.
    if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      bench.observer = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) bench.longTasks.push(e.duration);
      });
      bench.observer.observe({ type: 'longtask' });
    } else {
      bench.longTasks = null;
    }
  };
  /** Frame intervals in ms since startFrames, the long tasks seen (null: not reported) and the pointer moves the page got. */
  bench.stopFrames = () => {
    cancelAnimationFrame(bench.raf);
    if (bench.observer) bench.observer.disconnect();
    const f = bench.frames;
    return { gaps: f.slice(1).map((t, i) => t - f[i]), frames: f.length, longTasks: bench.longTasks, pointerMoves: bench.pointerMoves };
  };
})();
