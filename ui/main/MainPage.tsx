// The main window's page: capture mode, capture buttons with their hotkeys, hotkey warning,
// shortcuts to the history and settings pages and a one-line status.
import type { JSX } from 'preact';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { invoke, listen, shell } from '../shell/bridge';
import { Icon, LogoMark, type IconName } from '../shell/icons';
import { navigate } from '../shell/routes';
import { CAPTURE_MODES, MainController, type CaptureMode } from './controller';
import { keyCaps, warningLines, type KeyPlatform } from './hotkeys';
import './main.css';

function currentPlatform(): KeyPlatform {
  const name = navigator.platform || navigator.userAgent;
  return /mac/i.test(name) ? 'mac' : 'other';
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function KeyCaps({ accelerator, platform, class: cls }: { accelerator: string; platform: KeyPlatform; class: string }) {
  const caps = keyCaps(accelerator, platform);
  if (caps.length === 0) return null;
  // Read out what the caps show; the Mac symbols would be read as bare symbols, so there the
  // accelerator's own words are read.
  const spoken = platform === 'mac' ? accelerator : caps.join('+');
  return (
    <span class={cls} aria-label={spoken}>
      {caps.map((cap, i) => (
        <kbd key={i}>{cap}</kbd>
      ))}
    </span>
  );
}

function ModePicker({ ctl }: { ctl: MainController }) {
  const index = CAPTURE_MODES.findIndex((m) => m.mode === ctl.mode);
  // Arrow keys move the choice like any radio group; the focus follows it.
  const onKeyDown = (e: KeyboardEvent) => {
    const step = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) return;
    e.preventDefault();
    const next = (Math.max(index, 0) + step + CAPTURE_MODES.length) % CAPTURE_MODES.length;
    void ctl.chooseMode(CAPTURE_MODES[next].mode);
    const group = e.currentTarget as HTMLElement;
    (group.querySelectorAll<HTMLElement>('[role="radio"]')[next])?.focus();
  };
  return (
    <div class="mp-modes" role="radiogroup" aria-label="Capture rejimi" onKeyDown={onKeyDown}>
      {CAPTURE_MODES.map((m, i) => {
        const current = i === index;
        return (
          <button
            key={m.mode}
            type="button"
            role="radio"
            class="mp-mode"
            aria-checked={current}
            tabIndex={current || (index < 0 && i === 0) ? 0 : -1}
            title={m.hint}
            data-mode={m.mode}
            onClick={() => void ctl.chooseMode(m.mode as CaptureMode)}
          >
            <Icon name={m.icon} size={15} />
            <span>{m.label}</span>
          </button>
        );
      })}
    </div>
  );
}

function HotkeyWarning({ ctl }: { ctl: MainController }) {
  const lines = warningLines(ctl.hotkeyStatus);
  if (lines.length === 0) return null;
  return (
    <div class="mp-notice mp-hotkey-warning" role="alert">
      <Icon name="eye" size={20} class="mp-notice-icon" />
      <div class="mp-notice-body">
        {lines.map((line, i) => (
          <p key={i}>
            <strong>{line.title}</strong> {line.detail}
          </p>
        ))}
        <button type="button" class="mp-plain-button" onClick={() => navigate('/settings', { section: 'capture' })}>
          Sozlamalarga o'tish
        </button>
      </div>
    </div>
  );
}

function QuickCard(props: { icon: IconName; title: string; line: string; action: string; onClick: () => void }) {
  return (
    <button type="button" class="mp-quick" data-action={props.action} onClick={props.onClick}>
      <span class="mp-quick-tile">
        <Icon name={props.icon} size={18} />
      </span>
      <span class="mp-quick-text">
        <span class="mp-quick-title">{props.title}</span>
        <span class="mp-quick-line">{props.line}</span>
      </span>
    </button>
  );
}

function TopLink(props: { icon: IconName; label: string; onClick: () => void }): JSX.Element {
  return (
    <button type="button" class="mp-top-link" onClick={props.onClick}>
      <Icon name={props.icon} size={16} />
      <span>{props.label}</span>
    </button>
  );
}

export function MainPage() {
  const platform = useMemo(currentPlatform, []);
  const ctl = useMemo(
    () =>
      new MainController({
        invoke,
        listen,
        hideWindow: shell.hideWindow,
        showWindow: shell.showWindow,
        wait,
        platform,
      }),
    [platform],
  );
  const [, rerender] = useState(0);
  useEffect(() => {
    const unsubscribe = ctl.subscribe(() => rerender((n) => n + 1));
    ctl.start();
    return () => {
      unsubscribe();
      ctl.dispose();
    };
  }, [ctl]);

  const capture = () => void ctl.capture();

  return (
    <main class="vk-page mp-page">
      <nav class="mp-top-links">
        <TopLink icon="clock" label="Tarix" onClick={() => navigate('/history')} />
        <TopLink icon="gear" label="Sozlamalar" onClick={() => navigate('/settings')} />
      </nav>

      <header class="mp-brand">
        <LogoMark size={58} svg={40} />
        <h1 class="mp-title">
          vorlek
          <span class="mp-title-dot" aria-hidden="true" />
        </h1>
      </header>
      <p class="mp-subtitle">Ekrandan bo'lak kesing, ustiga chizing va darhol ulashing. Tez, lokal va chiroyli.</p>

      <section class="mp-card">
        <span class="mp-label">Rejim</span>
        <ModePicker ctl={ctl} />
        <div class="mp-actions">
          <button type="button" class="mp-capture" onClick={capture}>
            <Icon name="camera" size={20} />
            <span class="mp-capture-label">Vorlek ol</span>
            <KeyCaps class="mp-caps mp-caps-capture" accelerator={ctl.newRegionHotkey} platform={platform} />
          </button>
          <button
            type="button"
            class="mp-last-region"
            title="Oxirgi region taklif qilinadi (region rejimi)"
            onClick={() => void ctl.captureLastRegion()}
          >
            <Icon name="pin" size={15} />
            <span>Oxirgi region</span>
            <KeyCaps class="mp-caps mp-caps-last" accelerator={ctl.lastRegionHotkey} platform={platform} />
          </button>
        </div>
      </section>

      <HotkeyWarning ctl={ctl} />

      <div class="mp-quick-row">
        <QuickCard icon="clock" title="Tarix" line="Saqlangan vorleklar" action="history" onClick={() => navigate('/history')} />
        <QuickCard icon="ocr" title="Matn ol (OCR)" line="Ekrandan nusxala" action="ocr" onClick={capture} />
        <QuickCard
          icon="gear"
          title="Sozlamalar"
          line="Hotkey · papka · tema"
          action="settings"
          onClick={() => navigate('/settings')}
        />
      </div>

      <p class="mp-status" role="status">
        {ctl.status}
      </p>
    </main>
  );
}
