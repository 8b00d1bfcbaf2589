import { mountPage, Placeholder } from '../shell/mount';

mountPage(Placeholder);
