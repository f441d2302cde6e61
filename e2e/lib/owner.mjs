// A new installation's owner, made through the printed invitation link and the first
// company form; leaves the page signed in inside the frame.
export async function becomeOwner(page, server, { email, name, password, company }) {
  const token = server.output().match(/Einladung für den Inhaber \(einmalig\): \S*\?einladung=(\S+)/)?.[1];
  if (!token) throw new Error(`keine Einladung in der Ausgabe:\n${server.output()}`);
  await page.goto(`${server.url}/?einladung=${token}`);
  await page.getByRole('heading', { name: 'Willkommen' }).waitFor({ timeout: 15000 });
  await page.getByLabel('E-Mail').fill(email);
  await page.getByLabel('Dein Name').fill(name);
  await page.getByLabel('Passwort festlegen').fill(password);
  // "Beitreten" waits for the leak check under way.
  await page.getByRole('button', { name: 'Beitreten' }).click();
  await page.getByRole('heading', { name: 'Dein Unternehmen' }).waitFor({ timeout: 15000 });
  await page.getByLabel('Name').fill(company);
  await page.getByRole('button', { name: 'Loslegen' }).click();
  await inFrame(page);
}

/** Waits for the frame: the menu's corner, the button that brings a hidden menu back, or on a phone the drawer's button. */
export function inFrame(page) {
  return page
    .getByTestId('angemeldet-als')
    .or(page.getByRole('button', { name: 'Menü einblenden' }))
    .or(page.getByRole('button', { name: 'Menü öffnen' }))
    .waitFor({ timeout: 15000 });
}

export async function signIn(page, url, email, password) {
  await page.goto(url);
  await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
  await page.getByLabel('E-Mail', { exact: true }).fill(email);
  await page.getByLabel('Passwort', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Anmelden' }).click();
  await inFrame(page);
}
