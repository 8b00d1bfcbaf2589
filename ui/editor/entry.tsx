import { mountPage } from '../shell/mount';
import { EditorPage } from './EditorPage';

mountPage(EditorPage, { startDark: true });
