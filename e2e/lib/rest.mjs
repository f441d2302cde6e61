// REST and procedure calls as a signed-in person, for set-up that the interface would
// otherwise need many clicks for. Answers {status, body}.
export function restAs(server, person) {
  let token;
  return async function rest(method, path, body) {
    if (!token) {
      const r = await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
        method: 'POST',
        headers: { apikey: server.apikey, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: person.email, password: person.password }),
      });
      token = (await r.json()).access_token;
    }
    const r = await fetch(server.url + path, {
      method,
      headers: { apikey: server.apikey, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', Prefer: 'return=representation' },
      body: body ? JSON.stringify(body) : undefined,
    });
    return { status: r.status, body: await r.json().catch(() => null) };
  };
}
