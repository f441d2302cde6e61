// A captcha verify service on loopback for tests. It accepts the token "gut" for the
// secret "geheim", refuses every other one, and answers 500 while `broken` is set.
import { createServer } from 'node:http';

export async function startCaptchaFake() {
  const state = { broken: false, requests: [] };
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const form = new URLSearchParams(body);
      state.requests.push(Object.fromEntries(form));
      if (state.broken) {
        res.writeHead(500, { 'content-type': 'text/html' });
        res.end('<html>kaputt</html>');
        return;
      }
      const success = form.get('secret') === 'geheim' && form.get('response') === 'gut';
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ success, 'error-codes': success ? [] : ['invalid-input-response'] }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/verify`, state, close: () => server.close() };
}
