// What the model is asked when it sets up an area: the profile schema (one file for
// page and server) and the system text that keeps it to the person's own description.
import schema from '../../../../common/cases/bereich_profil_schema.json';
import type { AiRequest } from '../callAi';

export const kProfileSchema = schema as unknown as Record<string, unknown>;

const kSystem = [
  'Du richtest einen NEUEN Bereich in einem Unternehmensprogramm ein — nur anhand der Beschreibung, die die Person selbst gibt.',
  'Antworte knapp und praktisch.',
  'Schalte nur Module ab, die der Betrieb eindeutig nicht braucht.',
  'Lege eigene Dokumenttypen nur an, wenn sie für die Branche typisch und über Rechnung, Angebot, Gutschrift, Storno, Auftragsbestätigung und Lieferschein hinaus wirklich nützlich sind.',
  'Entwirf ein bis drei Auftrags-Checklisten aus reinen Arbeitsschritten, ohne Preise.',
  'Wähle den Mahnstil: förmlich bei Geschäftskunden, freundlich bei Privatkunden.',
  'Erfinde niemals Kontenrahmen, Steuersätze, Zahlungsziele, Mahngebühren, Verzugszinsen oder andere gesetzlich bestimmte Werte und keine Rechtstexte.',
  'Im Zweifel: weniger vorschlagen, aber nichts Falsches.',
].join(' ');

export function profileRequest(areaId: string, name: string, description: string): AiRequest {
  const what = description.trim() || name.trim();
  return {
    workspace_id: areaId,
    module: 'assistant',
    task: 'draft',
    tier: 'smart',
    schema: kProfileSchema,
    system: kSystem,
    messages: [{ role: 'user', content: `Branche/Betrieb: ${what}` }],
  };
}
