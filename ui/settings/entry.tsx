import { mountPage } from '../shell/mount';
import { SettingsPage } from './SettingsPage';

mountPage(SettingsPage);
