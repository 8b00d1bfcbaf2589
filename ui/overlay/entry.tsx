import { mountPage } from '../shell/mount';
import { OverlayPage } from './OverlayPage';
import { mountWhenShown } from './standby';

mountWhenShown((begun, look) =>
  mountPage(() => <OverlayPage begun={begun} picksWindows={look.picksWindows} />, { startDark: true }),
);
