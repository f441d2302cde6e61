// "Sicherheit": the account's password, name and e-mail address.
import { useProfile } from '../../auth/useProfile';
import PersonSettings from '../../auth/settings/PersonSettings';
import { useFrame } from '../frameContext';

export default function SecurityTab() {
  const frame = useFrame();
  const profile = useProfile(frame.userId);
  return <PersonSettings userId={frame.userId} email={frame.email} name={profile.data?.full_name?.trim() ?? ''} />;
}
