// The vault in a real browser against an installation that requires it: the owner must
// choose a master password before anything else, keeps the ten codes, and after a reload
// the lock screen says why it is there; the master password opens it and the data
// shows. "Jetzt sperren" closes it; an emergency code typed in lower case with spaces
// opens it again, once.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { inFrame } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { viewShot as shot } from '../lib/shots.mjs';

const owner = { email: 'tresor@nordlicht.example', name: 'Tilda Tresor', password: 'Kupfer-Lampe-2026', company: 'Tresorwerk GmbH' };
const master = 'Silberne Brücke über dem Fjord 7';

let server;
let browser;
let page;
let codes = [];

const lockScreen = () => page.getByRole('heading', { name: 'Gesperrt' });

before(async () => {
  server = await startServer({ VELKOR_TRESOR: 'pflicht' });
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('the vault', () => {
  test('a required master password comes first, then the codes, then the company', async () => {
    const token = server.output().match(/\?einladung=(\S+)/)?.[1];
    assert.ok(token, 'keine Einladung in der Ausgabe');
    await page.goto(`${server.url}/?einladung=${token}`);
    await page.getByRole('heading', { name: 'Willkommen' }).waitFor({ timeout: 15000 });
    await page.getByLabel('E-Mail').fill(owner.email);
    await page.getByLabel('Dein Name').fill(owner.name);
    await page.getByLabel('Passwort festlegen').fill(owner.password);
    await page.getByRole('button', { name: 'Beitreten' }).click();

    await page.getByRole('heading', { name: 'Master-Passwort festlegen' }).waitFor({ timeout: 15000 });
    await shot(page, 'tresor-einrichten');
    await page.getByLabel('Master-Passwort').fill(master);
    await page.getByRole('button', { name: 'Sicherheit einrichten' }).click();
    await page.getByRole('heading', { name: 'Sicherheit eingerichtet' }).waitFor({ timeout: 30000 });
    codes = (await page.getByTestId('notfall-codes').textContent()).trim().split('\n');
    assert.equal(codes.length, 10);
    for (const c of codes) assert.match(c, /^[0-9A-HJKMNP-TV-Z]{5}(-[0-9A-HJKMNP-TV-Z]{5}){3}$/);
    await shot(page, 'tresor-codes');
    await page.getByRole('button', { name: 'Ich habe sie gesichert' }).click();

    await page.getByRole('heading', { name: 'Dein Unternehmen' }).waitFor({ timeout: 15000 });
    await page.getByLabel('Name').fill(owner.company);
    await page.getByRole('button', { name: 'Loslegen' }).click();
    await inFrame(page);
  });

  test('after a reload the lock screen says the key lived in memory; the master password opens it', async () => {
    await page.reload();
    await lockScreen().waitFor({ timeout: 15000 });
    await page.getByText('Die Seite wurde neu geladen — der Schlüssel lebt nur im Arbeitsspeicher. Bitte einmal öffnen.').waitFor();
    await shot(page, 'tresor-gesperrt');
    await page.getByLabel('Master-Passwort').fill('Falsches Passwort 1');
    await page.getByRole('button', { name: 'Öffnen' }).click();
    await page.getByText('Das stimmt nicht.', { exact: true }).waitFor({ timeout: 30000 });
    await page.getByLabel('Master-Passwort').fill(master);
    await page.getByRole('button', { name: 'Öffnen' }).click();
    await lockScreen().waitFor({ state: 'detached', timeout: 30000 });
    await inFrame(page);
    // Protected data loads again: the address book answers instead of "Der Tresor ist zu."
    await page.getByRole('navigation', { name: 'Arbeit' }).getByRole('button', { name: 'Kontakte & Firmen' }).click();
    await page.getByRole('heading', { name: 'Kontakte & Firmen', exact: true }).waitFor({ timeout: 15000 });
    await page.waitForTimeout(500);
    assert.equal(await page.getByText('Der Tresor ist zu.').count(), 0);
  });

  test('"Jetzt sperren" locks; a code in lower case with spaces opens once', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Sicherheit' }).click();
    await page.getByRole('heading', { name: 'Sicherheit (Master-Passwort)' }).waitFor({ timeout: 15000 });
    await page.getByText('offen', { exact: true }).waitFor({ timeout: 15000 });
    await shot(page, 'tresor-einstellungen');
    await page.getByRole('button', { name: 'Jetzt sperren' }).click();
    await lockScreen().waitFor({ timeout: 15000 });
    await page.getByText('Bitte mit dem Master-Passwort öffnen.').waitFor();

    await page.getByRole('tab', { name: 'Notfall-Code' }).click();
    await page.getByText('Danach bleiben 9 übrig', { exact: false }).waitFor();
    await page.getByLabel('Notfall-Code').fill(codes[3].toLowerCase().replaceAll('-', ' '));
    await page.getByRole('button', { name: 'Einlösen' }).click();
    await lockScreen().waitFor({ state: 'detached', timeout: 30000 });
    await page.getByRole('heading', { name: 'Sicherheit (Master-Passwort)' }).waitFor({ timeout: 15000 });
  });
});
