// "Bereich": for now the visible modules of the area.
import { ModulesSection } from './ModulesSection';

export default function AreaTab() {
  return <ModulesSection />;
}
