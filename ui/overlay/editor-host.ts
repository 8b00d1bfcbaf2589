// The one place the overlay takes its embedded editor from.
export { Editor } from '../editor/Editor';
