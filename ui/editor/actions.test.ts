import { describe, expect, test } from 'vitest';
import { EditorActions, ocrToast, type ActionHost, type Drawing, type Variant } from './actions';

function host(variant: Variant, answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const log: string[] = [];
  const toasts: string[] = [];
  const h: ActionHost = {
    async invoke<T>(name: string, args: Record<string, unknown>) {
      log.push(name);
      const answer = answers[name];
      if (!answer) throw `unknown command ${name}`;
      return (await answer(args)) as T;
    },
    render: async () => {
      log.push('render');
      return 'RENDERED';
    },
    commitText: () => log.push('commit'),
    imageDataUrl: 'data:image/png;base64,ORIGINAL',
    displayW: 300,
    displayH: 200,
    variant,
    close: () => log.push('close'),
    toast: (text, kind = 'ok') => toasts.push(`${kind}:${text}`),
    onBusyChange: () => {},
  };
  return { h, log, toasts };
}

describe('copy with only the drawing sent', () => {
  const DRAWN: Drawing = { pngB64: 'LAYER', x: 4, y: 5 };
  function fast(variant: Variant, drawing: Drawing | null, copyFails = false) {
    const t = host(variant, { copy_png: () => null, save_to_history: () => '/p/vorlek-1.png' });
    const sent: Drawing[] = [];
    t.h.renderDrawing = async () => {
      t.log.push('renderDrawing');
      return drawing;
    };
    t.h.copyDrawing = async (d) => {
      t.log.push('copyDrawing');
      if (copyFails) throw 'holat topilmadi';
      sent.push(d);
      return '/p/vorlek-2.png';
    };
    return { ...t, sent };
  }

  test('the drawing goes to the core instead of a rendered picture; the overlay closes, the window shows a toast', async () => {
    const overlay = fast('overlay', DRAWN);
    await new EditorActions(overlay.h).copy();
    expect(overlay.log).toEqual(['commit', 'renderDrawing', 'copyDrawing', 'close']);
    expect(overlay.sent).toEqual([DRAWN]);
    const win = fast('window', DRAWN);
    await new EditorActions(win.h).copy();
    expect(win.toasts).toEqual(['ok:Nusxalandi ✓ + tarixga saqlandi']);
  });

  test.each([
    ['a drawing that blends with the picture', null, false],
    ['a failing fast copy', DRAWN, true],
  ])('%s: the whole picture is rendered and sent as before', async (_name, drawing, copyFails) => {
    const t = fast('overlay', drawing, copyFails);
    await new EditorActions(t.h).copy();
    expect(t.log.slice(-5)).toEqual(['commit', 'render', 'copy_png', 'save_to_history', 'close']);
    expect(t.toasts).toEqual([]);
  });
});

describe('copy, save and pin', () => {
  test('copy sends copy_png then save_to_history; the overlay closes, the window shows a toast', async () => {
    const ok = { copy_png: () => null, save_to_history: () => '/p/vorlek-1.png' };
    const overlay = host('overlay', ok);
    await new EditorActions(overlay.h).copy();
    expect(overlay.log).toEqual(['commit', 'render', 'copy_png', 'save_to_history', 'close']);
    expect(overlay.toasts).toEqual([]);
    const win = host('window', ok);
    await new EditorActions(win.h).copy();
    expect(win.toasts).toEqual(['ok:Nusxalandi ✓ + tarixga saqlandi']);
  });

  test('a failing copy_png skips save_to_history and keeps the editor open', async () => {
    const { h, log, toasts } = host('overlay', {
      copy_png: () => {
        throw 'clipboard: band';
      },
      save_to_history: () => '',
    });
    await new EditorActions(h).copy();
    expect(log).toEqual(['commit', 'render', 'copy_png']);
    expect(toasts).toEqual(['err:Xato: clipboard: band']);
  });

  test('save shows the returned path; pin sends the display size', async () => {
    const { h, log, toasts } = host('window', { save_to_history: () => '/p/vorlek-2.png', pin_image: () => null });
    const actions = new EditorActions(h);
    await actions.save();
    await actions.pin();
    expect(toasts).toEqual(['ok:Saqlandi ✓ /p/vorlek-2.png', 'ok:Ekranga qadaldi']);
    expect(log.filter((n) => n === 'render')).toHaveLength(2);
  });
});

describe('upload and text recognition', () => {
  test('upload refuses to start twice and stays open in the overlay', async () => {
    let finish: (v: unknown) => void = () => {};
    const { h, log, toasts } = host('overlay', {
      upload_image: () => new Promise((r) => (finish = r)),
    });
    const actions = new EditorActions(h);
    const first = actions.upload();
    await actions.upload();
    await Promise.resolve();
    await Promise.resolve();
    finish({ url: 'https://s/x', slug: 'x' });
    await first;
    expect(log.filter((n) => n === 'upload_image')).toHaveLength(1);
    expect(log).not.toContain('close');
    expect(toasts).toEqual(['busy:Yuklanmoqda…', 'ok:Link nusxalandi ✓ https://s/x']);
    expect(actions.busyFlags.upload).toBe(false);
  });

  test('recognition sends the picture as received and leaves the text box open', async () => {
    let sent: unknown;
    const { h, log, toasts } = host('overlay', {
      ocr_region: (args) => {
        sent = args.pngB64;
        return '  ';
      },
    });
    await new EditorActions(h).recognise();
    expect(sent).toBe('ORIGINAL');
    expect(log).toEqual(['ocr_region']);
    expect(toasts).toEqual(['busy:OCR: matn tanilyapti…', 'err:Matn topilmadi']);
  });

  test('the recognition toast flattens white space and keeps 60 characters', () => {
    const text = ' Salom\n\n  dunyo\t' + 'x'.repeat(100);
    expect(ocrToast(text)).toEqual({ text: 'Matn nusxalandi ✓ ' + ('Salom dunyo ' + 'x'.repeat(100)).slice(0, 60), kind: 'ok' });
  });
});
