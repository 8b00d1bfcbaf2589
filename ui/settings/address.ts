// Whether the upload token may go to the entered server: the core sends it only over https://, or
// over http:// to this machine (127.0.0.0/8, [::1], localhost). The page says so while the
// address is typed, so a save does not lead to a refused upload later.

export const INSECURE_SERVER_HINT =
  "Token shifrlanmagan http orqali yuborilmaydi — https:// manzil kiriting (http:// faqat shu kompyuter, " +
  'localhost yoki 127.0.0.1 uchun). Bu manzil bilan Upload ishlamaydi.';

function isLoopbackIpv4(host: string): boolean {
  const parts = host.split('.');
  if (parts.length !== 4) return false;
  for (const part of parts) {
    if (!/^\d{1,3}$/.test(part) || (part.length > 1 && part.startsWith('0')) || Number(part) > 255) return false;
  }
  return parts[0] === '127';
}

function isLoopbackIpv6(bracketed: string): boolean {
  try {
    return new URL(`http://${bracketed}/`).hostname === '[::1]';
  } catch {
    return false;
  }
}

/** The same rule as the core's: https in any letter case, or http to a loopback host. */
export function keepsTokenPrivate(serverUrl: string): boolean {
  const base = serverUrl.trim().replace(/\/+$/, '');
  const schemeEnd = base.indexOf('://');
  if (schemeEnd < 0) return false;
  const scheme = base.slice(0, schemeEnd).toLowerCase();
  if (scheme === 'https') return true;
  if (scheme !== 'http') return false;
  const rest = base.slice(schemeEnd + 3);
  const end = rest.search(/[/?#]/);
  const authority = end < 0 ? rest : rest.slice(0, end);
  if (authority.includes('@')) return false;
  if (authority.startsWith('[')) {
    const close = authority.indexOf(']');
    return close > 0 && isLoopbackIpv6(authority.slice(0, close + 1));
  }
  const host = authority.split(':')[0].toLowerCase();
  return host === 'localhost' || host === 'localhost.' || isLoopbackIpv4(host);
}

/** The hint under the address field: empty while nothing is entered or the address is fine. */
export function serverAddressHint(serverUrl: string): string {
  if (serverUrl.trim().replace(/\/+$/, '') === '') return '';
  return keepsTokenPrivate(serverUrl) ? '' : INSECURE_SERVER_HINT;
}
