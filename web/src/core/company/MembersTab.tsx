// "Mitglieder": invite, open invitations, the people with access and the roles.
import { useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { Badge } from '../../shared/ui/Badge';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { Select } from '../../shared/ui/Select';
import { homeClient } from '../backend/clientRegistry';
import { useFrame } from '../frame/frameContext';
import { displayName } from './companyRules';
import { sendInvitation, useAccessList, useInvitations, useRoles, type AccessRow, type RoleRow } from './membersData';
import { RolesSection } from './RolesSection';

const kMemberRoleKey = 'member';

function germanDate(iso: string): string {
  return new Date(iso).toLocaleDateString('de-DE', { day: '2-digit', month: '2-digit', year: 'numeric' });
}

function InviteForm({ areaId, roles }: { areaId: string; roles: RoleRow[] }) {
  const queryClient = useQueryClient();
  const [email, setEmail] = useState('');
  const offered = roles.filter((r) => r.key !== 'owner');
  const [roleId, setRoleId] = useState(() => offered.find((r) => r.key === kMemberRoleKey)?.id ?? offered[0]?.id ?? '');
  const [note, setNote] = useState<{ text: string; ok: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setNote(null);
    const role = roles.find((r) => r.id === roleId);
    if (!role) return setNote({ text: 'Rolle nicht gefunden', ok: false });
    setBusy(true);
    try {
      const id = dataOrThrow(
        await homeClient().rpc('einladung_erneuern', { p_workspace_id: areaId, p_email: email.trim(), p_role_id: role.id }),
      ) as string;
      const reason = await sendInvitation(id);
      setNote(
        reason === null
          ? { text: `Einladung an ${email.trim()} verschickt.`, ok: true }
          : { text: `Einladung angelegt, aber nicht verschickt: ${reason}`, ok: false },
      );
      if (reason === null) setEmail('');
    } catch (err) {
      const message = errorMessage(err);
      setNote({ text: /duplicate|23505/i.test(message) ? 'Für diese E-Mail liegt hier schon eine offene Einladung.' : message, ok: false });
    } finally {
      setBusy(false);
      void queryClient.invalidateQueries({ queryKey: ['mitglieder', areaId] });
    }
  };
  return (
    <Card title="Jemanden einladen">
      <form className="grid gap-3 sm:grid-cols-[1fr_14rem_14rem_auto] sm:items-end" onSubmit={(e) => void submit(e)}>
        <label className="text-sm font-medium text-fg">
          E-Mail
          <Input type="email" required value={email} onChange={(e) => setEmail(e.target.value)} placeholder="kollegin@beispiel.de" className="mt-1" />
        </label>
        <div>
          <p className="mb-1 text-sm font-medium text-fg">Rolle</p>
          <Select aria-label="Rolle" value={roleId} onChange={setRoleId} options={offered.map((r) => ({ value: r.id, label: r.name }))} />
        </div>
        <div>
          <p className="mb-1 text-sm font-medium text-fg">Versenden über</p>
          <Select aria-label="Versenden über" value="system" onChange={() => {}} options={[{ value: 'system', label: 'Systemversand des Velkors' }]} />
        </div>
        <Button type="submit" variant="primary" disabled={busy || !email.trim()}>
          Einladen
        </Button>
      </form>
      {note ? (
        <p role="status" className={'mt-2 text-sm ' + (note.ok ? 'text-success' : 'text-danger')}>
          {note.text}
        </p>
      ) : null}
      <div className="mt-3 text-xs text-fg-muted">
        Was die Rollen dürfen: <strong>Administrator</strong> verwaltet alles außer den Inhaber-Rechten. <strong>Mitarbeiter</strong> arbeitet in CRM,
        Projekten und Dokumenten, darf Rechnungen anlegen, aber nicht finalisieren. <strong>Gast</strong> darf nur lesen.
      </div>
    </Card>
  );
}

function OpenInvitations({ areaId, roles }: { areaId: string; roles: RoleRow[] }) {
  const invitations = useInvitations(areaId);
  // The moment the list was read decides what counts as expired.
  const now = invitations.dataUpdatedAt;
  const queryClient = useQueryClient();
  const { confirm, toast } = useFeedback();
  const list = invitations.data ?? [];
  if (invitations.isError) return <p className="text-sm text-danger">Die Einladungen liessen sich nicht laden: {errorMessage(invitations.error)}</p>;
  if (!list.length) return null;
  const copyLink = async (id: string) => {
    try {
      const r = dataOrThrow(await homeClient().rpc('einladung_link', { p_invitation_id: id })) as { link: string };
      await navigator.clipboard.writeText(r.link);
      toast('Link kopiert. Ein früher verschickter Link dieser Einladung gilt nicht mehr.', 'success');
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
  };
  const resend = async (id: string) => {
    const reason = await sendInvitation(id);
    toast(reason === null ? 'Einladung erneut verschickt.' : `Nicht verschickt: ${reason}`, reason === null ? 'success' : 'danger');
  };
  const withdraw = async (id: string, email: string) => {
    const ok = await confirm({
      title: `Einladung für „${email}“ zurückziehen?`,
      message: 'Der Einladungslink verliert sofort seine Gültigkeit.',
      confirmLabel: 'Zurückziehen',
      variant: 'danger',
    });
    if (!ok) return;
    try {
      dataOrThrow(await homeClient().from('invitations').delete().eq('id', id));
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
    void queryClient.invalidateQueries({ queryKey: ['mitglieder', areaId] });
  };
  return (
    <Card title={`Offene Einladungen (${list.length})`}>
      <ul className="divide-y divide-line">
        {list.map((inv) => {
          const expired = new Date(inv.expires_at).getTime() < now;
          return (
            <li key={inv.id} className="flex flex-wrap items-center gap-3 py-2 text-sm">
              <span className="min-w-0 flex-1 truncate text-fg">{inv.email}</span>
              <span className="text-fg-muted">{roles.find((r) => r.id === inv.role_id)?.name ?? 'Mitglied'}</span>
              <span className={expired ? 'text-danger' : 'text-fg-muted'}>{expired ? 'abgelaufen' : `gültig bis ${germanDate(inv.expires_at)}`}</span>
              <Button size="sm" variant="ghost" onClick={() => void copyLink(inv.id)}>
                Link kopieren
              </Button>
              <Button size="sm" variant="ghost" onClick={() => void resend(inv.id)}>
                Einladung erneut verschicken
              </Button>
              <Button size="sm" variant="ghost" onClick={() => void withdraw(inv.id, inv.email)}>
                Einladung zurückziehen
              </Button>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}

function MemberRow({ row, roles, companyId, areaId }: { row: AccessRow; roles: RoleRow[]; companyId: string | null; areaId: string }) {
  const frame = useFrame();
  const queryClient = useQueryClient();
  const { confirm, toast } = useFeedback();
  const [naming, setNaming] = useState<string | null>(null);
  const me = row.user_id === frame.userId;
  const name = displayName(row);
  const viaCompany = row.herkunft === 'unternehmen';
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['mitglieder', areaId] });

  const saveName = async (value: string | null) => {
    const q = viaCompany
      ? homeClient().from('unternehmen_mitglieder').update({ anzeigename: value }).eq('unternehmen_id', companyId!).eq('user_id', row.user_id)
      : homeClient().from('workspace_members').update({ anzeigename: value }).eq('workspace_id', areaId).eq('user_id', row.user_id);
    try {
      dataOrThrow(await q);
      toast('Name für diesen Bereich gespeichert.', 'success');
      setNaming(null);
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
    refresh();
  };
  const setRole = async (roleId: string) => {
    try {
      if (viaCompany)
        dataOrThrow(await homeClient().rpc('unternehmen_mitglied_setzen', { p_unternehmen_id: companyId, p_user_id: row.user_id, p_role_id: roleId }));
      else dataOrThrow(await homeClient().from('workspace_members').update({ role_id: roleId }).eq('workspace_id', areaId).eq('user_id', row.user_id));
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
    refresh();
  };
  const remove = async () => {
    const ok = await confirm({
      title: `„${name}“ entfernen?`,
      message: viaCompany
        ? `„${name}“ hat Zugang über das ganze Unternehmen. Das Entfernen entzieht ihn in ALLEN Bereichen dieser Firma, nicht nur in diesem. Für erneuten Zugriff ist eine neue Freigabe nötig.`
        : 'Der Zugang zu diesem Bereich wird sofort entzogen. Für erneuten Zugriff ist eine neue Einladung nötig.',
      confirmLabel: 'Entfernen',
      variant: 'danger',
    });
    if (!ok) return;
    try {
      if (viaCompany) dataOrThrow(await homeClient().rpc('unternehmen_mitglied_entfernen', { p_unternehmen_id: companyId, p_user_id: row.user_id }));
      else dataOrThrow(await homeClient().from('workspace_members').delete().eq('workspace_id', areaId).eq('user_id', row.user_id));
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
    refresh();
  };
  const owner = row.rolle_key === 'owner';
  return (
    <li className="flex flex-wrap items-center gap-3 py-2.5 text-sm" data-testid="mitglied">
      <div className="min-w-0 flex-1">
        <p className="truncate font-medium text-fg">
          {name}
          {me ? ' (du)' : ''}
        </p>
        <p className="truncate text-xs text-fg-muted">{row.email}</p>
        {viaCompany ? <p className="text-xs text-fg-muted">Zugang über das ganze Unternehmen — gilt für alle Bereiche, auch künftige</p> : null}
        {naming !== null ? (
          <form
            className="mt-1 flex gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              void saveName(naming.trim() || null);
            }}
          >
            <Input
              autoFocus
              maxLength={80}
              value={naming}
              aria-label="Name für diesen Bereich"
              onChange={(e) => setNaming(e.target.value)}
              onKeyDown={(e) => e.key === 'Escape' && (e.stopPropagation(), setNaming(null))}
              className="h-8"
            />
            <Button size="sm" type="submit">
              Übernehmen
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void saveName(null)}>
              zurücksetzen
            </Button>
          </form>
        ) : (
          <button type="button" className="text-xs text-accent hover:underline" onClick={() => setNaming(row.anzeigename ?? '')}>
            Namen für diesen Bereich vergeben
          </button>
        )}
      </div>
      {owner ? (
        <Badge>Inhaber</Badge>
      ) : (
        <div className="w-56">
          <Select
            aria-label={`Rolle von ${name}`}
            value={row.role_id ?? ''}
            onChange={(v) => void setRole(v)}
            options={roles
              .filter((r) => r.key !== 'owner')
              .map((r) => ({ value: r.id, label: viaCompany && r.workspace_id ? `${r.name} — Bereichsrolle, gilt dann überall` : r.name }))}
          />
        </div>
      )}
      {!owner && !me ? (
        <Button size="sm" variant="ghost" onClick={() => void remove()}>
          Entfernen
        </Button>
      ) : null}
    </li>
  );
}

export default function MembersTab() {
  const frame = useFrame();
  const areaId = frame.area.id;
  const companyId = typeof frame.area.unternehmen_id === 'string' ? frame.area.unternehmen_id : null;
  const access = useAccessList(areaId);
  const roles = useRoles(areaId);
  const people = dedupe(access.data ?? []);
  return (
    <div className="space-y-4">
      <p className="text-sm text-fg-muted">
        Wer hier steht, arbeitet mit denselben Daten in „{frame.area.name}“. Andere Bereiche bleiben für ihn unsichtbar.
      </p>
      {roles.data ? <InviteForm areaId={areaId} roles={roles.data} /> : null}
      {roles.data ? <OpenInvitations areaId={areaId} roles={roles.data} /> : null}
      <Card title={`Aktuell im Bereich (${people.length})`}>
        {access.isError ? (
          <p className="text-sm text-danger">Die Mitglieder liessen sich nicht laden. Die Liste unten ist deshalb unvollständig — nicht leer.</p>
        ) : access.isPending ? (
          <p className="text-sm text-fg-muted">Wird geladen …</p>
        ) : (
          <ul className="divide-y divide-line">
            {people.map((row) => (
              <MemberRow key={`${row.herkunft}:${row.user_id}`} row={row} roles={roles.data ?? []} companyId={companyId} areaId={areaId} />
            ))}
          </ul>
        )}
      </Card>
      <RolesSection areaId={areaId} roles={roles} />
    </div>
  );
}

/** A person with area and company access is listed once, by the company access. */
function dedupe(rows: AccessRow[]): AccessRow[] {
  const byUser = new Map<string, AccessRow>();
  for (const r of rows) {
    const seen = byUser.get(r.user_id);
    if (!seen || (seen.herkunft === 'bereich' && r.herkunft === 'unternehmen')) byUser.set(r.user_id, r);
  }
  return [...byUser.values()];
}
