import { describe, expect, test } from 'vitest';
import { INSECURE_SERVER_HINT, keepsTokenPrivate, serverAddressHint } from './address';

describe('where the upload token may go', () => {
  test.each([
    ['https://up.example', true],
    ['HTTPS://Up.Example/api', true],
    ['  https://up.example//  ', true],
    ['http://127.0.0.1', true],
    ['http://127.45.6.7:8080/x', true],
    ['http://localhost', true],
    ['http://LOCALHOST:3000/api', true],
    ['http://[::1]', true],
    ['http://[0:0:0:0:0:0:0:1]:9000', true],
    ['http://up.example', false],
    ['http://192.168.1.10:8080', false],
    ['http://128.0.0.1', false],
    ['http://127.0.0.1.up.example', false],
    ['http://localhost.up.example', false],
    ['http://127.1', false],
    ['http://127.0.0.1@up.example', false],
    ['http://[::2]', false],
    ['http://[::1', false],
    ['ftp://127.0.0.1', false],
    ['up.example', false],
  ])('%s → %s', (url, taken) => {
    expect(keepsTokenPrivate(url)).toBe(taken);
  });

  test('the hint shows only for an address the token would not be sent to', () => {
    expect(serverAddressHint('')).toBe('');
    expect(serverAddressHint('  // ')).toBe('');
    expect(serverAddressHint('https://up.example')).toBe('');
    expect(serverAddressHint('http://localhost:8080')).toBe('');
    expect(serverAddressHint('http://up.example')).toBe(INSECURE_SERVER_HINT);
  });
});
