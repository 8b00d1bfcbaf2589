// The settings page: history folder, theme, accent, retention, start at login, both global
// hotkeys, quick copy, the upload server and the update check.
import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { invoke, listen, shell } from '../shell/bridge';
import { Icon, LogoMark, type IconName } from '../shell/icons';
import { navigate } from '../shell/routes';
import { applyTheme, readStoredAccent, storeAccent, type Accent } from '../shell/theme';
import { serverAddressHint } from './address';
import { SettingsController, type Section, type Slot } from './controller';
import { HeldCommandKeys, type KeyPress } from './keys';
import './settings.css';

const SECTIONS: { group: string; items: { id: Section; label: string; icon: IconName }[] }[] = [
  {
    group: 'Umumiy',
    items: [
      { id: 'general', label: 'Umumiy', icon: 'gear' },
      { id: 'capture', label: 'Capture', icon: 'camera' },
    ],
  },
  {
    group: 'Ulash',
    items: [
      { id: 'cloud', label: 'Cloud-link', icon: 'link' },
      { id: 'update', label: 'Yangilanish', icon: 'check' },
    ],
  },
];

const ACCENTS: { id: Accent; label: string }[] = [
  { id: 'molten', label: 'Molten' },
  { id: 'ember', label: 'Ember' },
  { id: 'lime', label: 'Lime' },
];

const RETENTIONS = [
  { id: 'never', label: 'Hech qachon' },
  { id: '7', label: '7 kun' },
  { id: '30', label: '30 kun' },
  { id: '90', label: '90 kun' },
];

function Field({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <div class="sp-field">
      <span class="sp-label">{label}</span>
      {children}
    </div>
  );
}

function Hint({ children }: { children: ComponentChildren }) {
  return <p class="sp-hint">{children}</p>;
}

/** A pill-shaped group of choices; the chosen one is marked for the eye and for screen readers. */
function Choices<T extends string>(props: {
  label: string;
  options: { id: T; label: string; lead?: JSX.Element; title?: string }[];
  value: T | string;
  onChoose: (id: T) => void;
}) {
  return (
    <div class="sp-choices" role="radiogroup" aria-label={props.label}>
      {props.options.map((o) => (
        <button
          type="button"
          role="radio"
          aria-checked={o.id === props.value}
          class={o.id === props.value ? 'sp-choice sp-chosen' : 'sp-choice'}
          title={o.title}
          onClick={() => props.onChoose(o.id)}
        >
          {o.lead}
          <span>{o.label}</span>
        </button>
      ))}
    </div>
  );
}

function Switch(props: { on: boolean; onLabel: string; offLabel: string; onToggle: (on: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={props.on}
      class={props.on ? 'sp-switch sp-switch-on' : 'sp-switch'}
      onClick={() => props.onToggle(!props.on)}
    >
      <span class="sp-switch-track" aria-hidden="true">
        <span class="sp-switch-knob" />
      </span>
      <span class="sp-switch-label">{props.on ? props.onLabel : props.offLabel}</span>
    </button>
  );
}

function HotkeyRow({ ctl, slot, label, hint }: { ctl: SettingsController; slot: Slot; label: string; hint: JSX.Element }) {
  const value = slot === 'new' ? ctl.record.hotkey : ctl.record.hotkey_last_region;
  const recording = ctl.recording === slot;
  const error = ctl.hotkeyError(slot);
  return (
    <Field label={label}>
      <div class="sp-hotkey-row">
        <input class="sp-input sp-mono" readOnly value={value === '' ? "(o'chiq)" : value} aria-label={label} />
        <button
          type="button"
          class={recording ? 'sp-small sp-recording' : 'sp-small'}
          onClick={() => ctl.startRecording(slot)}
        >
          {recording ? 'Bosing…' : "O'zgartirish"}
        </button>
        <button type="button" class="sp-small" onClick={() => void ctl.clearSlot(slot)}>
          Tozalash
        </button>
      </div>
      {error !== null && (
        <div class="sp-error-box" role="alert">
          <Icon name="eye" size={13} />
          <span>{error}</span>
        </div>
      )}
      {ctl.messages[slot] !== '' && (
        <p class="sp-message" role="status">
          {ctl.messages[slot]}
        </p>
      )}
      <Hint>{hint}</Hint>
    </Field>
  );
}

function General({ ctl }: { ctl: SettingsController }) {
  const r = ctl.record;
  return (
    <>
      <Field label="Saqlash papkasi">
        <div class="sp-row">
          <input class="sp-input sp-mono" readOnly value={r.save_dir} aria-label="Saqlash papkasi" />
          <button type="button" class="sp-small" onClick={() => void ctl.chooseFolder()}>
            Tanlash…
          </button>
          <button type="button" class="sp-small" onClick={() => void ctl.revealFolder()}>
            Ochish
          </button>
        </div>
        <Hint>Har Nusxa/Saqlashda screenshot shu papkaga yoziladi.</Hint>
      </Field>
      <Field label="Tema">
        <Choices
          label="Tema"
          options={[
            { id: 'light', label: "Yorug'" },
            { id: 'dark', label: "To'q", lead: <Icon name="check" size={14} /> },
          ]}
          value={r.theme}
          onChoose={(theme) => ctl.edit('theme', theme)}
        />
      </Field>
      <Field label="Aksent">
        <Choices
          label="Aksent"
          options={ACCENTS.map((a) => ({
            id: a.id,
            label: a.label,
            title: a.label,
            lead: <span class={`sp-dot sp-dot-${a.id}`} aria-hidden="true" />,
          }))}
          value={ctl.accent}
          onChoose={(accent) => ctl.chooseAccent(accent)}
        />
      </Field>
      <Field label="Saqlash muddati (retention)">
        <Choices
          label="Saqlash muddati (retention)"
          options={RETENTIONS}
          value={r.retention}
          onChoose={(retention) => ctl.edit('retention', retention)}
        />
        <Hint>Standart «Hech qachon» — destruktiv emas, hech nima o'z-o'zidan o'chmaydi.</Hint>
      </Field>
      <Field label="Tizim bilan ishga tushish">
        <Switch
          on={r.autostart}
          onLabel="Autostart yoqilgan"
          offLabel="Autostart o'chiq"
          onToggle={(on) => ctl.edit('autostart', on)}
        />
      </Field>
    </>
  );
}

function Capture({ ctl }: { ctl: SettingsController }) {
  return (
    <>
      <HotkeyRow
        ctl={ctl}
        slot="new"
        label="Global hotkey — Yangi region"
        hint={
          <>
            Istalgan joyda (ilova fokusда bo'lmasa ham, tray'da turganда ham) — overlay ochib <b>DOIM yangidan</b>{' '}
            region tanlashga taklif qiladi. macOS'da Cmd+Shift+3/4/5 bilan to'qnashmaydi.
          </>
        }
      />
      <HotkeyRow
        ctl={ctl}
        slot="last"
        label="Global hotkey — Oxirgi region"
        hint={
          <>
            Oxirgi tanlangan region bilan <b>overlaysiz, darhol</b> kesib oladi (buferga nusxalanadi). Hali hech qanday
            region tanlanmagan bo'lsa — avtomatik ravishda "Yangi region" oqimiga (overlay) o'tkazadi, jimgina bo'sh
            rasm bermaydi. Istalgan joyda, tray'da turganда ham ishlaydi.
          </>
        }
      />
      <Field label="Tez nusxa rejimi">
        <Switch
          on={ctl.record.quick_copy}
          onLabel="Yoqilgan — muharrir ochilmaydi"
          offLabel="O'chiq"
          onToggle={(on) => ctl.edit('quick_copy', on)}
        />
        <Hint>
          Yoqilganda region tanlangan zahoti rasm to'g'ridan-to'g'ri buferga nusxalanadi, muharrir ochilmaydi va ilova
          fonda (tray'da) qoladi. Annotatsiya kerak bo'lsa, o'chirib qo'ying.
        </Hint>
      </Field>
    </>
  );
}

function Cloud({ ctl }: { ctl: SettingsController }) {
  const addressHint = serverAddressHint(ctl.record.server_url);
  return (
    <Field label="Cloud-link (qisqa link ulashuvi)">
      <input
        class="sp-input"
        type="url"
        value={ctl.record.server_url}
        placeholder="https://vorlek.example.com"
        aria-label="Server manzili"
        onInput={(e) => ctl.edit('server_url', (e.currentTarget as HTMLInputElement).value)}
      />
      {addressHint && (
        <p class="sp-hint sp-hint-warning" role="alert">
          {addressHint}
        </p>
      )}
      <input
        class="sp-input sp-mono sp-token"
        type="password"
        autocomplete="off"
        value={ctl.record.server_token}
        placeholder="Bearer token (VORLEK_TOKEN)"
        aria-label="Token"
        onInput={(e) => ctl.edit('server_token', (e.currentTarget as HTMLInputElement).value)}
      />
      <Hint>
        Muharrirdagi link tugmasi rasmni shu serverga yuklab, qisqa linkni clipboardga nusxalaydi. Bo'sh bo'lsa Upload
        ishlamaydi. Token faqat shu qurilmada saqlanadi.
      </Hint>
    </Field>
  );
}

function Update({ ctl }: { ctl: SettingsController }) {
  return (
    <Field label="Yangilanish">
      <div class="sp-row">
        <button type="button" class="sp-small" disabled={ctl.updateRunning} onClick={() => void ctl.checkUpdate()}>
          Yangilanishni tekshir
        </button>
      </div>
      {ctl.updateStatus !== '' && (
        <p class="sp-message" role="status">
          {ctl.updateStatus}
        </p>
      )}
    </Field>
  );
}

/** Every key press in the window, before any control sees it. */
function captureKeys(handler: (press: KeyPress & { preventDefault(): void }) => void): () => void {
  const held = new HeldCommandKeys();
  const onDown = (e: KeyboardEvent) => {
    e.stopImmediatePropagation();
    held.observe('keydown', e.code);
    handler({
      code: e.code,
      metaKey: e.metaKey || held.any,
      ctrlKey: e.ctrlKey,
      altKey: e.altKey,
      shiftKey: e.shiftKey,
      preventDefault: () => e.preventDefault(),
    });
  };
  const onUp = (e: KeyboardEvent) => held.observe('keyup', e.code);
  window.addEventListener('keydown', onDown, true);
  window.addEventListener('keyup', onUp, true);
  return () => {
    window.removeEventListener('keydown', onDown, true);
    window.removeEventListener('keyup', onUp, true);
  };
}

export function SettingsPage() {
  const ctl = useMemo(
    () =>
      new SettingsController({
        invoke,
        listen,
        pickFolder: shell.pickFolder,
        revealPath: shell.revealPath,
        checkUpdate: shell.checkUpdate,
        installUpdate: shell.installUpdate,
        restartApp: shell.restartApp,
        goHome: () => navigate('/'),
        applyTheme,
        storeAccent,
        readAccent: readStoredAccent,
        captureKeys,
        setTimer: (fn, ms) => window.setTimeout(fn, ms),
        clearTimer: (timer) => window.clearTimeout(timer as number),
        log: (message) => console.error(message),
      }),
    [],
  );
  const [, rerender] = useState(0);
  useEffect(() => {
    const unsubscribe = ctl.subscribe(() => rerender((n) => n + 1));
    void ctl.open(new URLSearchParams(window.location.search));
    // Leaving by navigation unloads the document without running effect clean-ups.
    const onPageHide = () => ctl.leave();
    window.addEventListener('pagehide', onPageHide);
    return () => {
      window.removeEventListener('pagehide', onPageHide);
      unsubscribe();
      ctl.leave();
    };
  }, [ctl]);

  return (
    <div class="vk-page sp-page">
      <nav class="sp-side">
        <div class="sp-brand">
          <LogoMark size={30} svg={20} radius={8} glow={false} />
          <span>Sozlamalar</span>
        </div>
        {SECTIONS.map((group) => (
          <div class="sp-group" key={group.group}>
            <span class="sp-group-label">{group.group}</span>
            {group.items.map((item) => (
              <button
                type="button"
                class={ctl.section === item.id ? 'sp-section sp-open' : 'sp-section'}
                aria-current={ctl.section === item.id ? 'page' : undefined}
                onClick={() => ctl.openSection(item.id)}
              >
                <Icon name={item.icon} size={16} />
                <span>{item.label}</span>
              </button>
            ))}
          </div>
        ))}
        <button type="button" class="sp-section sp-back" onClick={() => void ctl.back()}>
          <Icon name="back" size={16} />
          <span>Orqaga</span>
        </button>
      </nav>
      <div class="sp-main">
        <main class="sp-panel">
          {ctl.section === 'general' && <General ctl={ctl} />}
          {ctl.section === 'capture' && <Capture ctl={ctl} />}
          {ctl.section === 'cloud' && <Cloud ctl={ctl} />}
          {ctl.section === 'update' && <Update ctl={ctl} />}
        </main>
        <footer class="sp-footer">
          <button type="button" class="sp-save" onClick={() => void ctl.save()}>
            Saqlash
          </button>
          <span class="sp-save-result" role="status">
            {ctl.saved && (
              <span class="sp-saved">
                <Icon name="check" size={16} />
                Saqlandi
              </span>
            )}
            {ctl.saveError !== '' && <span class="sp-save-error">{ctl.saveError}</span>}
          </span>
        </footer>
      </div>
    </div>
  );
}
