// An area's own letterhead (`beleg_absender`): only the entries that differ from the
// company are stored; an emptied field removes its entry, so the company's value
// shows through again. Nothing is written when a field leaves the object unchanged.

export type Sender = Record<string, string>;

export interface SenderField {
  key: string;
  label: string;
}

export const kSenderFields: readonly SenderField[] = [
  { key: 'name', label: 'Firmenname' },
  { key: 'email', label: 'E-Mail' },
  { key: 'street', label: 'Straße und Hausnummer' },
  { key: 'zip', label: 'PLZ' },
  { key: 'city', label: 'Ort' },
  { key: 'phone', label: 'Telefon' },
  { key: 'website', label: 'Website' },
  { key: 'bank', label: 'Bank' },
  { key: 'iban', label: 'IBAN' },
  { key: 'bic', label: 'BIC' },
];

/** Tax and register data: a company is one taxpayer, so these rarely differ per area. */
export const kLegalFields: readonly SenderField[] = [
  { key: 'legal_form', label: 'Rechtsform (Schlüssel, z. B. gmbh)' },
  { key: 'tax_number', label: 'Steuernummer' },
  { key: 'vat_id', label: 'USt-IdNr.' },
  { key: 'register_court', label: 'Registergericht' },
  { key: 'register_number', label: 'Registernummer' },
  { key: 'representatives', label: 'Geschäftsführung' },
];

/** The stored object (an object, or its JSON text) with its non-empty text entries. */
export function readSender(value: unknown): Sender {
  let v = value;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v);
    } catch {
      return {};
    }
  }
  if (!v || typeof v !== 'object' || Array.isArray(v)) return {};
  const out: Sender = {};
  for (const [k, x] of Object.entries(v as Record<string, unknown>)) if (typeof x === 'string' && x.trim()) out[k] = x;
  return out;
}

/** The object after a field was left with `text`, or null when there is nothing to write. */
export function senderPatch(stored: Sender, key: string, text: string): Sender | null {
  const t = text.trim();
  if ((stored[key] ?? '') === t) return null;
  const next = { ...stored };
  if (t) next[key] = t;
  else delete next[key];
  return next;
}

export const companyPlaceholder = (value: unknown) => (typeof value === 'string' && value.trim() ? `vom Unternehmen: ${value.trim()}` : 'nicht hinterlegt');

export const legalDeviations = (sender: Sender) => kLegalFields.filter((f) => sender[f.key]).length;
