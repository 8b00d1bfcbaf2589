import { mountPage } from '../shell/mount';
import { MainPage } from './MainPage';

mountPage(MainPage);
