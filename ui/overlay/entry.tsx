import { mountPage } from '../shell/mount';
import { OverlayPage } from './OverlayPage';
import { mountWhenShown } from './standby';

mountWhenShown((begun) => mountPage(() => <OverlayPage begun={begun} />, { startDark: true }));
