// The editor window's page: loads the picture the core holds and shows it in an Editor, again
// on every "vorlek://editor-reload".
import { useEffect, useState } from 'preact/hooks';
import { invoke, listen, shell } from '../shell/bridge';
import { displayParams, type DisplayParams } from './display-size';
import { Editor } from './Editor';

export interface EditorImage {
  data_url: string;
  width: number;
  height: number;
}

interface Loaded extends DisplayParams {
  /** A new picture means a new editor: annotations and history are dropped. */
  generation: number;
  imageDataUrl: string;
}

export const EDITOR_RELOAD_EVENT = 'vorlek://editor-reload';

export function EditorPage() {
  const [loaded, setLoaded] = useState<Loaded | null>(null);

  useEffect(() => {
    let alive = true;
    let generation = 0;
    const load = async () => {
      try {
        const image = await invoke<EditorImage>('get_editor_image');
        if (!alive) return;
        // The display size is fixed at load; resizing the window does not change it.
        const display = displayParams(image, { width: window.innerWidth, height: window.innerHeight });
        generation += 1;
        setLoaded({ ...display, generation, imageDataUrl: image.data_url });
      } catch (err) {
        // Nothing changes: the page stays empty, or the previous editor stays.
        console.error('muharrir rasmi xato:', err);
      }
    };
    void load();
    const unlisten = listen(EDITOR_RELOAD_EVENT, () => void load());
    return () => {
      alive = false;
      unlisten();
    };
  }, []);

  return (
    <div class="vk-editor-page">
      {loaded && (
        <Editor
          key={loaded.generation}
          imageDataUrl={loaded.imageDataUrl}
          displayW={loaded.displayW}
          displayH={loaded.displayH}
          exportRatio={loaded.exportRatio}
          variant="window"
          onClose={() => void shell.closeWindow().catch((err) => console.error('oyna yopilmadi:', err))}
        />
      )}
    </div>
  );
}
