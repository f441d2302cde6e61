// Settings of the scope "Pro Person": password, name and e-mail of the account.
import { Card } from '../../../shared/ui/Card';
import { EmailChange } from './EmailChange';
import { NameSetting } from './NameSetting';
import { PasswordChange } from './PasswordChange';

export default function PersonSettings({ userId, email, name }: { userId: string; email: string; name: string }) {
  return (
    <Card title="Einstellungen — Pro Person">
      <div className="grid gap-8 md:grid-cols-3">
        <PasswordChange email={email} name={name} />
        <NameSetting key={name} userId={userId} name={name} />
        <EmailChange email={email} />
      </div>
    </Card>
  );
}
