// The history page: saved captures as a grid of cards, newest first, with edit, copy, reveal
// and delete on each card.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { invoke, listen, shell } from '../shell/bridge';
import { Icon, type IconName } from '../shell/icons';
import { navigate } from '../shell/routes';
import { detailsLine, HistoryController, TEXTS, type HistoryItem } from './controller';
import './history.css';

const SKELETON_CARDS = 6;

function Skeleton() {
  return (
    <ul class="hp-grid" aria-busy="true">
      {Array.from({ length: SKELETON_CARDS }, (_, i) => (
        <li key={i} class="hp-card hp-skeleton" aria-hidden="true">
          <div class="hp-thumb hp-skel-thumb" />
          <div class="hp-skel-bar" />
          <div class="hp-skel-bar hp-skel-half" />
        </li>
      ))}
    </ul>
  );
}

function Empty({ ctl }: { ctl: HistoryController }) {
  return (
    <div class="hp-empty">
      <div class="hp-empty-tile">
        <Icon name="camera" size={28} />
      </div>
      <p>{TEXTS.empty}</p>
      <button type="button" class="hp-primary" onClick={() => void ctl.back()}>
        <Icon name="camera" size={16} />
        <span>{TEXTS.capture}</span>
      </button>
    </div>
  );
}

function Action({ icon, label, class: cls, onClick }: { icon: IconName; label: string; class?: string; onClick: () => void }) {
  return (
    <button type="button" class={`hp-action ${cls ?? ''}`} title={label} aria-label={label} onClick={onClick}>
      <Icon name={icon} size={15} />
    </button>
  );
}

function Card({ ctl, item }: { ctl: HistoryController; item: HistoryItem }) {
  const thumb = ctl.thumbs.get(item.path);
  return (
    <li class="hp-card" aria-label={item.name} data-path={item.path}>
      <button type="button" class="hp-thumb" title={TEXTS.edit} onClick={() => void ctl.edit(item)}>
        {thumb ? <img src={thumb} alt={item.name} /> : <span class="hp-stripes" aria-label={item.name} role="img" />}
      </button>
      <div class="hp-date">{new Date(item.ts).toLocaleString()}</div>
      <div class="hp-details">{detailsLine(item)}</div>
      <div class="hp-actions">
        <Action icon="pen" label={TEXTS.edit} onClick={() => void ctl.edit(item)} />
        <Action icon="copy" label={TEXTS.copy} onClick={() => void ctl.copy(item)} />
        <Action icon="folder" label={TEXTS.reveal} onClick={() => void ctl.reveal(item)} />
        <Action icon="trash" label={TEXTS.remove} class="hp-danger" onClick={() => void ctl.remove(item)} />
      </div>
    </li>
  );
}

export function HistoryBody({ ctl }: { ctl: HistoryController }) {
  if (ctl.loading) return <Skeleton />;
  if (ctl.items.length === 0) return <Empty ctl={ctl} />;
  return (
    <ul class="hp-grid">
      {ctl.items.map((item) => (
        <Card key={item.path} ctl={ctl} item={item} />
      ))}
    </ul>
  );
}

export function HistoryPage() {
  const ctl = useMemo(
    () =>
      new HistoryController({
        invoke,
        listen,
        revealPath: shell.revealPath,
        goHome: () => navigate('/'),
        log: (message) => console.error(message),
      }),
    [],
  );
  const [, rerender] = useState(0);
  useEffect(() => {
    const unsubscribe = ctl.subscribe(() => rerender((n) => n + 1));
    void ctl.mount();
    return () => {
      unsubscribe();
      ctl.dispose();
    };
  }, [ctl]);

  return (
    <div class="vk-page hp-page">
      <header class="hp-head">
        <button type="button" class="hp-button" onClick={() => void ctl.back()}>
          <Icon name="back" size={16} />
          <span>{TEXTS.back}</span>
        </button>
        <h1>{TEXTS.title}</h1>
        <button type="button" class="hp-button" onClick={() => void ctl.load()}>
          <Icon name="redo" size={16} />
          <span>{TEXTS.refresh}</span>
        </button>
      </header>
      <main class="hp-body">
        <HistoryBody ctl={ctl} />
      </main>
    </div>
  );
}
