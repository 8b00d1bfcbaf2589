import { mountPage } from '../shell/mount';
import { PinPage } from './PinPage';

mountPage(PinPage, { startDark: true });
