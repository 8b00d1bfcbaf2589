// The one place the overlay takes its embedded editor from.
export { EditorSlot as Editor } from './EditorSlot';
