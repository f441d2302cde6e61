// Tab "Steuern" of the profit analysis: what of these figures belongs to the tax
// office. The blocks in their order; each loads, fails and stays empty on its own.
import type { AreaRow } from '@/core/company/rows';
import { AcquisitionBlock, InputTaxBlock } from './AcquisitionInputBlocks';
import { FullUstvaBlock } from './FullUstvaBlock';
import { OssBlock } from './OssBlock';
import { ReverseChargeBlock } from './ReverseChargeBlock';
import { ZmBlock } from './ZmBlock';

export function TaxView({ area, from, to }: { area: AreaRow; from: string; to: string }) {
  return (
    <div className="space-y-4">
      <header>
        <h2 className="text-lg font-semibold">Steuern</h2>
        <p className="text-sm text-fg-muted">Was von diesen Zahlen dem Finanzamt gehört — und heute noch als Kosten verbucht ist.</p>
      </header>
      <ReverseChargeBlock area={area} from={from} to={to} />
      <FullUstvaBlock area={area} endDate={to} />
      <AcquisitionBlock area={area} from={from} to={to} />
      <InputTaxBlock area={area} from={from} to={to} />
      <OssBlock area={area} endDate={to} />
      <ZmBlock area={area} endDate={to} />
      <p className="text-sm text-fg-muted">
        Diese Zahlen sind eine Vorbereitung, keine Abgabe und keine Steuerberatung. Sie sind aus dem gemessen, was im Programm erfasst ist — was nicht erfasst ist, kann hier auch nicht stehen, und die Lücken oben sagen, wo das der Fall ist. Übertragen wird die Voranmeldung über ELSTER; geprüft wird sie beim Steuerberater. Das Programm rechnet, er entscheidet.
      </p>
    </div>
  );
}
