// "Firma & Recht": legal form and taxation, the sender block, tax numbers, register,
// bank and payment defaults, with the warning while invoices cannot be finalised yet.
import { AlertTriangle } from 'lucide-react';
import { useState } from 'react';
import { QueryState } from '../../shared/QueryState';
import { Card } from '../../shared/ui/Card';
import { Select } from '../../shared/ui/Select';
import { hebesatzProblem, identityProblems, kLegalForms, legalFormFromName, missingMandatory, needsRegister, needsSeat, parseHebesatz, type CompanyBlock } from './companyRules';
import { Section, TextField } from './fields';
import { useSettingsDraft } from './settingsDraft';

export default function LegalTab() {
  const d = useSettingsDraft();
  const [hebesatz, setHebesatz] = useState<string | null>(null);
  // What is typed, until the field is left: it may be empty or half a number meanwhile.
  const [days, setDays] = useState<string | null>(null);
  return (
    <QueryState query={d.companyRow} what="Firmendaten" isEmpty={() => false}>
      {() => {
        const c = d.company;
        if (!c) return null;
        const b = c.company;
        const missing = missingMandatory(c.legal_form, b);
        const problems = identityProblems(b);
        const field = (label: string, key: keyof CompanyBlock & string, required = false, error: string | null = null) => (
          <TextField label={label} required={required} error={error} value={(b[key] as string) ?? ''} onChange={(v) => d.setBlock({ [key]: v })} />
        );
        return (
          <div className="space-y-4">
            {missing.length ? (
              <div role="alert" className="flex gap-2 rounded-vk border border-warning/40 bg-warning-soft p-3 text-sm text-fg">
                <AlertTriangle size={16} aria-hidden className="mt-0.5 shrink-0 text-warning" />
                <div>
                  <p className="font-medium">Pflichtangaben fehlen — Rechnungen lassen sich noch nicht finalisieren</p>
                  <p data-testid="pflicht-fehlt">{missing.join(' · ')}</p>
                </div>
              </div>
            ) : null}
            <Card title="Firma & Recht">
              <div className="space-y-6">
                <Section title="Rechtsform & Besteuerung">
                  <div>
                    <p className="mb-1 text-sm font-medium text-fg">Rechtsform</p>
                    <Select
                      aria-label="Rechtsform"
                      value={c.legal_form}
                      onChange={(legal_form) => d.setCompany({ legal_form })}
                      options={kLegalForms.map((f) => ({ value: f.key, label: f.label }))}
                    />
                  </div>
                  <TextField
                    label="Gewerbesteuer-Hebesatz"
                    inputMode="decimal"
                    value={hebesatz ?? (c.gewerbesteuer_hebesatz === null ? '' : String(c.gewerbesteuer_hebesatz).replace('.', ','))}
                    onChange={(v) => {
                      setHebesatz(v);
                      d.setCompany({ gewerbesteuer_hebesatz: parseHebesatz(v) });
                    }}
                    hint="Der Hebesatz deiner Gemeinde in Prozent — er liegt zwischen 200 % und über 900 %. Nicht die Steuermesszahl von 3,5 % eintragen."
                    error={hebesatz === null ? null : hebesatzProblem(hebesatz)}
                  />
                  <label className="flex items-center gap-2 text-sm text-fg sm:col-span-2">
                    <input type="checkbox" checked={c.small_business} onChange={(e) => d.setCompany({ small_business: e.target.checked })} />
                    Kleinunternehmer nach § 19 UStG
                  </label>
                  {c.small_business ? (
                    <div className="sm:col-span-2">
                      <TextField
                        label="Hinweistext auf dem Beleg"
                        multiline
                        value={c.small_business_note}
                        onChange={(small_business_note) => d.setCompany({ small_business_note })}
                      />
                    </div>
                  ) : (
                    <div className="sm:col-span-2">
                      <p className="mb-1 text-sm font-medium text-fg">Versteuerung</p>
                      <Select
                        aria-label="Versteuerung"
                        value={c.taxation}
                        onChange={(v) => d.setCompany({ taxation: v as 'actual' | 'accrual' })}
                        options={[
                          { value: 'actual', label: 'Ist-Versteuerung (§20 UStG) — Steuer erst bei Zahlungseingang' },
                          { value: 'accrual', label: 'Soll-Versteuerung — Steuer schon bei Rechnungsstellung' },
                        ]}
                      />
                    </div>
                  )}
                </Section>
                <Section title="Firma">
                  <TextField
                    label="Firmenname"
                    required
                    value={b.name ?? ''}
                    onChange={(name) => {
                      d.setBlock({ name });
                      // A suffix such as "GmbH" proposes the legal form while none was chosen.
                      const proposed = legalFormFromName(name);
                      if (proposed && c.legal_form === 'sole_proprietor') d.setCompany({ legal_form: proposed });
                    }}
                  />
                  {field('E-Mail', 'email')}
                  {field('Straße und Hausnummer', 'street', true)}
                  {field('PLZ', 'zip', true)}
                  {field('Ort', 'city', true)}
                  {field('Telefon', 'phone')}
                  {field('Website', 'website')}
                </Section>
                <Section title="Steuerliche Angaben">
                  {field('Steuernummer', 'tax_number', !(b.vat_id ?? '').trim())}
                  {field('USt-IdNr.', 'vat_id', !(b.tax_number ?? '').trim(), problems.vat_id)}
                </Section>
                {needsRegister(c.legal_form) ? (
                  <Section title="Handelsregister">
                    {field('Registergericht', 'register_court', true)}
                    {field('Registernummer', 'register_number', true)}
                    {field('Vertretungsberechtigte (Geschäftsführer / Vorstand)', 'representatives', true)}
                    {needsSeat(c.legal_form) ? field('Sitz der Gesellschaft', 'seat', true) : null}
                  </Section>
                ) : null}
                <Section title="Bankverbindung">
                  {field('Bank', 'bank')}
                  {field('IBAN', 'iban', false, problems.iban)}
                  {field('BIC', 'bic')}
                </Section>
                <Section title="Zahlungsvorgaben">
                  <TextField
                    label="Zahlungsziel (Tage)"
                    inputMode="numeric"
                    value={days ?? String(c.default_payment_days)}
                    onChange={(v) => {
                      setDays(v);
                      if (!/^\d{1,3}$/.test(v.trim())) return;
                      const n = Number(v.trim());
                      if (n <= 365) d.setCompany({ default_payment_days: n });
                    }}
                    onBlur={() => setDays(null)}
                  />
                  <TextField
                    label="Zahlungsbedingungen"
                    value={c.default_payment_terms}
                    onChange={(default_payment_terms) => d.setCompany({ default_payment_terms })}
                  />
                </Section>
              </div>
            </Card>
          </div>
        );
      }}
    </QueryState>
  );
}
