// The tab "Sicherheit": the account (core) and the vault's section beneath it.
import AccountSecurity from '@/core/frame/settings/SecurityTab';
import VaultSettingsSection from '@/vault/VaultSettingsSection';

export default function SecurityTab() {
  return (
    <div className="space-y-8">
      <AccountSecurity />
      <VaultSettingsSection />
    </div>
  );
}
