import { render } from 'preact';
import { EditorPage } from './EditorPage';

// The editor page starts dark before the settings answer; the shell's root frame then applies
// the theme from the settings.
document.documentElement.dataset.theme = 'dark';

render(<EditorPage />, document.getElementById('root')!);
