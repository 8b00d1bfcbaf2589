import { mountPage } from '../shell/mount';
import { HistoryPage } from './HistoryPage';

mountPage(HistoryPage);
