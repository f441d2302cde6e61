import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { cents } from '@/shared/money';
import type { UstvaAnswer } from './strictRead';
import { UstvaSummary } from './UstvaTab';

const base: UstvaAnswer = {
  small_business: false,
  note: null,
  kennzahlen: {},
  umsatzsteuer: cents(0),
  vorsteuer: cents(1234),
  zahllast: cents(-1234),
  taxation: 'accrual',
  selbst_eintragen: [],
  fehlt_noch: [],
  hinweis: '',
  reverse_charge: null,
};

describe('UstvaSummary', () => {
  it('shows a refund in green', () => {
    render(<UstvaSummary u={base} />);
    expect(screen.getByText('12,34 €')).toBeTruthy();
    expect(screen.getByText(/bekommst du vom Finanzamt zurück/)).toBeTruthy();
  });

  it('tells a Kleinunternehmer without §13b items that no return is needed', () => {
    render(<UstvaSummary u={{ ...base, small_business: true, zahllast: cents(0) }} />);
    expect(screen.getByText('Keine Umsatzsteuervoranmeldung nötig')).toBeTruthy();
  });

  it('shows a Kleinunternehmer with §13b items what he owes, never "no return needed"', () => {
    render(<UstvaSummary u={{ ...base, small_business: true, kennzahlen: { '46': cents(10000), '47': cents(1900) }, umsatzsteuer: cents(1900), vorsteuer: cents(0), zahllast: cents(1900) }} />);
    expect(screen.queryByText('Keine Umsatzsteuervoranmeldung nötig')).toBeNull();
    expect(screen.getByText(/musst du ans Finanzamt überweisen/)).toBeTruthy();
    expect(screen.getByText('46')).toBeTruthy();
  });
});
