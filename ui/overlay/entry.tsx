import { mountPage } from '../shell/mount';
import { OverlayPage } from './OverlayPage';

mountPage(OverlayPage, { startDark: true });
