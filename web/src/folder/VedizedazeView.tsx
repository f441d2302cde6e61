// "Vedizedaze": the company folder behind its gate, with the folder choice or the state
// strip. The listing of the folder itself comes with a later version.
import { Placeholder } from '../core/frame/Placeholder';
import { FolderGate } from './FolderGate';
import { FolderStatus } from './FolderStatus';

export default function VedizedazeView() {
  return (
    <div className="space-y-4">
      <h1 className="text-2xl font-semibold tracking-tight text-fg">Vedizedaze</h1>
      <FolderGate>
        <FolderStatus>{() => <Placeholder />}</FolderStatus>
      </FolderGate>
    </div>
  );
}
