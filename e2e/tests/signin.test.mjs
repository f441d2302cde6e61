// Sign-in against a real server on a new installation: the owner's invitation link from
// the server's output, the first company, sign-in and sign-out, a wrong password, and a
// forgotten password through the mail in the server's outbox. Screens are saved as
// pictures (VELKOR_SCREENSHOT_DIR, default e2e/screenshots).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { lastLinkTo } from '../lib/outbox.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'ines@nordlicht.example', name: 'Ines Inhaberin', password: 'Kupfer-Lampe-2026', next: 'Silber-Wolke-8484', third: 'Blauer-Kutter-5151' };

let server;
let browser;
let context;
let page;
let ownerToken;

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'de-DE' });
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function signIn(email, password) {
  await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
  await page.getByLabel('E-Mail', { exact: true }).fill(email);
  await page.getByLabel('Passwort', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Anmelden' }).click();
}

async function openSecurity() {
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Sicherheit' }).click();
}

const signedInAs = () => page.getByTestId('angemeldet-als').textContent({ timeout: 15000 });

describe('a new installation', () => {
  test('the owner accepts the printed invitation, creates the first company and lands in the frame', async () => {
    ownerToken = server.output().match(/Einladung für den Inhaber \(einmalig\): \S*\?einladung=(\S+)/)?.[1];
    assert.ok(ownerToken, server.output());
    await page.goto(`${server.url}/?einladung=${ownerToken}`);
    await page.getByRole('heading', { name: 'Willkommen' }).waitFor({ timeout: 15000 });
    await page.getByLabel('E-Mail').fill(owner.email);
    await page.getByLabel('Dein Name').fill(owner.name);
    await page.getByLabel('Passwort festlegen').fill('kurz');
    assert.match(await page.getByTestId('passwort-hinweise').textContent(), /Mindestens 11 Zeichen \(aktuell 4\)\./);
    await page.getByLabel('Passwort festlegen').fill(owner.password);
    // The range service cannot be reached from here: the page says so (it never calls the
    // password clean then), and the password is accepted all the same.
    await page.getByText('Das Passwort ließ sich nicht gegen bekannte Datenlecks prüfen.').waitFor({ timeout: 15000 });
    await shot(page, 'anmeldung-einladung');
    await page.getByRole('button', { name: 'Beitreten' }).click();

    await page.getByRole('heading', { name: 'Dein Unternehmen' }).waitFor({ timeout: 15000 });
    assert.equal(new URL(page.url()).search, '');
    await page.getByLabel('Name').fill('Nordlicht Handel GmbH');
    await shot(page, 'anmeldung-erstes-unternehmen');
    await page.getByRole('button', { name: 'Loslegen' }).click();
    assert.equal(await signedInAs(), owner.email);
    await shot(page, 'anmeldung-rahmen');
  });

  test('a reload keeps the sign-in (encrypted in IndexedDB, not in local storage); signing out clears it', async () => {
    await page.reload();
    assert.equal(await signedInAs(), owner.email);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('auth'))), []);
    await page.getByRole('button', { name: 'Abmelden' }).click();
    await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
    await page.reload();
    await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
  });

  test('a wrong password says so', async () => {
    await signIn(owner.email, 'Falsches-Passwort-1');
    await page.getByText('E-Mail oder Passwort stimmt nicht.').waitFor({ timeout: 15000 });
    await shot(page, 'anmeldung-falsches-passwort');
  });

  test('a forgotten password is set anew through the mailed link and then signs in', async () => {
    await page.goto(server.url);
    await page.getByRole('button', { name: 'Passwort vergessen?' }).click();
    await page.getByText('Bitte trage oben zuerst deine E-Mail-Adresse ein.').waitFor();
    await page.getByLabel('E-Mail').fill(owner.email);
    await page.getByRole('button', { name: 'Passwort vergessen?' }).click();
    await page.getByText(/^Falls zu dieser E-Mail-Adresse ein Konto besteht/).waitFor({ timeout: 15000 });
    await shot(page, 'anmeldung-passwort-vergessen');

    await page.goto(lastLinkTo(server.dataDir, owner.email));
    await page.getByRole('heading', { name: 'Neues Passwort' }).waitFor({ timeout: 15000 });
    await page.getByLabel('Neues Passwort').fill(owner.next);
    await page.getByLabel('Passwort bestätigen').fill(owner.next + 'x');
    await page.getByText('Das Passwort ließ sich nicht gegen bekannte Datenlecks prüfen.').waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Passwort speichern' }).click();
    await page.getByText('Die beiden Passwörter stimmen nicht überein.').waitFor();
    await page.getByLabel('Passwort bestätigen').fill(owner.next);
    await shot(page, 'anmeldung-neues-passwort');
    await page.getByRole('button', { name: 'Passwort speichern' }).click();
    await page.getByRole('heading', { name: 'Passwort gesetzt' }).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Weiter' }).click();
    assert.equal(await signedInAs(), owner.email);
    assert.equal(new URL(page.url()).search, '');

    await page.getByRole('button', { name: 'Abmelden' }).click();
    await signIn(owner.email, owner.next);
    assert.equal(await signedInAs(), owner.email);
  });

  test('the password is changed in the settings after confirming the current one', async () => {
    await openSecurity();
    await page.getByLabel('Aktuelles Passwort').first().fill('Gar-nicht-meins-1');
    await page.getByLabel('Neues Passwort').fill(owner.third);
    await page.getByLabel('Passwort bestätigen').fill(owner.third);
    await page.getByRole('button', { name: 'Passwort ändern' }).click();
    await page.getByText('Das aktuelle Passwort stimmt nicht.').waitFor({ timeout: 15000 });
    await page.getByLabel('Aktuelles Passwort').first().fill(owner.next);
    await page.getByRole('button', { name: 'Passwort ändern' }).click();
    await page.getByText('Passwort geändert.').waitFor({ timeout: 15000 });
    await shot(page, 'einstellungen-pro-person');

    await page.getByRole('button', { name: 'Abmelden' }).click();
    await signIn(owner.email, owner.third);
    assert.equal(await signedInAs(), owner.email);
  });

  test('without a name the person is asked for one, once per tab', async () => {
    await openSecurity();
    await page.getByLabel('Vor- und Nachname').fill('');
    await page.getByRole('button', { name: 'Speichern' }).click();
    await page.getByRole('dialog').getByText('Wie heisst du?').waitFor({ timeout: 15000 });
    await shot(page, 'anmeldung-name-abfrage');
    await page.getByRole('dialog').getByLabel('Vor- und Nachname').fill('Ines Neu');
    await page.getByRole('dialog').getByRole('button', { name: 'Speichern' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached', timeout: 15000 });
    // The field shows the stored name once the profile was read again.
    await page.waitForFunction(() => {
      const field = [...document.querySelectorAll('input')].find((i) => i.labels?.[0]?.textContent?.includes('Vor- und Nachname'));
      return field?.value === 'Ines Neu';
    }, null, { timeout: 15000 });
  });

  test('an invitation link opened while signed in asks, ends this sign-in here only, then checks the link', async () => {
    const elsewhere = await browser.browser.newContext();
    const other = await elsewhere.newPage();
    await other.goto(server.url);
    await other.getByLabel('E-Mail', { exact: true }).fill(owner.email);
    await other.getByLabel('Passwort', { exact: true }).fill(owner.third);
    await other.getByRole('button', { name: 'Anmelden' }).click();
    await other.getByTestId('angemeldet-als').waitFor({ timeout: 15000 });

    await page.goto(`${server.url}/?einladung=${ownerToken}`);
    await page.getByRole('button', { name: 'Abmelden und fortfahren' }).click({ timeout: 15000 });
    await page.getByRole('heading', { name: 'Einladung nicht gültig' }).waitFor({ timeout: 15000 });
    await page.getByText('Diese Einladung wurde bereits angenommen. Bitte melde dich einfach an.').waitFor();
    await shot(page, 'anmeldung-einladung-ungueltig');
    await page.getByRole('button', { name: 'Zur Anmeldung' }).click();
    await page.getByRole('heading', { name: 'Anmelden' }).waitFor();
    assert.equal(new URL(page.url()).search, '');

    // the other device is still signed in
    await other.reload();
    assert.equal(await other.getByTestId('angemeldet-als').textContent({ timeout: 15000 }), owner.email);
    await elsewhere.close();
  });
});
