// The hint pill's texts: pieces in order, bold pieces marked.

export type HintKind = 'idle' | 'proposal' | 'window';
export interface HintPiece {
  text: string;
  bold?: boolean;
}

export const HINTS: Record<HintKind, HintPiece[]> = {
  idle: [{ text: 'Tanlash uchun torting ·' }, { text: 'Esc', bold: true }, { text: 'bekor' }],
  proposal: [
    { text: 'Oxirgi region ·' },
    { text: 'Enter', bold: true },
    { text: 'tasdiq · yangi torting ·' },
    { text: 'Esc', bold: true },
    { text: 'bekor' },
  ],
  window: [
    { text: 'Oyna ustiga boring ·' },
    { text: 'bosing', bold: true },
    { text: "— o'sha oynani oling ·" },
    { text: 'Esc', bold: true },
    { text: 'bekor' },
  ],
};
