// A mail server on loopback for tests: enough SMTP for one client to hand over
// messages (no TLS, no authentication). Received messages land in `messages`.
import { createServer } from 'node:net';

export async function startSmtpFake() {
  const messages = [];
  const server = createServer((socket) => {
    let buffer = '';
    let inData = false;
    let current = null;
    const say = (line) => socket.write(line + '\r\n');
    say('220 fake ESMTP');
    socket.on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      for (;;) {
        if (inData) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          current.data = buffer.slice(0, end);
          buffer = buffer.slice(end + 5);
          messages.push(current);
          inData = false;
          say('250 OK');
          continue;
        }
        const eol = buffer.indexOf('\r\n');
        if (eol < 0) return;
        const line = buffer.slice(0, eol);
        buffer = buffer.slice(eol + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') say('250 fake');
        else if (verb === 'MAIL') { current = { from: line.slice(10).trim(), to: [] }; say('250 OK'); }
        else if (verb === 'RCPT') { current.to.push(line.slice(8).trim()); say('250 OK'); }
        else if (verb === 'DATA') { inData = true; say('354 go ahead'); }
        else if (verb === 'QUIT') { say('221 bye'); socket.end(); return; }
        else say('250 OK');
      }
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { host: '127.0.0.1', port: server.address().port, messages, close: () => server.close() };
}
