// A stand-in AI provider on loopback for tests and offline installations. It speaks
// both wire formats the server uses — chat completions (/v1/chat/completions,
// /v1/embeddings, /v1/models) and messages (/v1/messages), plain and streamed (SSE) —
// and can be told to fail in every way a real provider does.
//
//   node tools/fakes/ai-provider.mjs [--antworten DATEI]   prints {"url": "http://127.0.0.1:…"}
//   import { startAiProviderFake } from './ai-provider.mjs'
//
// Keys "test-…" pass, "test-falsch…" and every other key get 401.
// POST /_fake/regeln {aufgabe?, enthaelt?, mal?, antwort: {text | json, tokens_in?,
//   tokens_out?, stop?} | fehler: {art, status?, retry_after?, nach?, ms?}}: the newest
//   matching rule wins; `aufgabe` matches the header X-Velkor-Aufgabe, `enthaelt` the
//   last user message, `mal` limits how often the rule applies. Without a rule the
//   answer is the smallest value the request's schema accepts (or a short text).
// GET /_fake/anfragen lists the requests (body, path, task, last four key characters);
// POST /_fake/zuruecksetzen drops rules and requests.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const FAULTS = new Set([
  'timeout', 'langsam', 'status', 'html', 'json_kaputt', 'schema_falsch', 'abbruch', 'zahl_absurd', 'verweigert',
  'laenge',
]);

// The smallest value a JSON schema accepts: required properties only, minimum counts.
export function minimalValue(schema, absurdNumber = false) {
  if (!schema || typeof schema !== 'object') return null;
  if ('const' in schema) return schema.const;
  if (Array.isArray(schema.enum)) return schema.enum[0];
  if (Array.isArray(schema.anyOf)) return minimalValue(schema.anyOf[0], absurdNumber);
  let type = schema.type;
  if (Array.isArray(type)) type = type.find((t) => t !== 'null') ?? 'null';
  switch (type) {
    case 'object': {
      const out = {};
      for (const key of schema.required ?? []) out[key] = minimalValue(schema.properties?.[key], absurdNumber);
      return out;
    }
    case 'array': {
      const n = schema.minItems ?? 0;
      return Array.from({ length: n }, () => minimalValue(schema.items, absurdNumber));
    }
    case 'string': {
      const n = schema.minLength ?? 1;
      return 'x'.repeat(Math.max(n, 1));
    }
    case 'integer':
    case 'number':
      if (absurdNumber) return ABSURD;
      if (typeof schema.minimum === 'number') return schema.minimum;
      return typeof schema.exclusiveMinimum === 'number' ? schema.exclusiveMinimum + 1 : 0;
    case 'boolean':
      return false;
    default:
      return null;
  }
}
const ABSURD = '__ABSURD__';
const ABSURD_TEXT = '3.3E3333';

function dumpWithAbsurd(value) {
  const text = JSON.stringify(value);
  if (text.includes(`"${ABSURD}"`)) return text.replaceAll(`"${ABSURD}"`, ABSURD_TEXT);
  // No number in the schema: an extra member carries it.
  return text.startsWith('{') ? `{"zahl":${ABSURD_TEXT}${text === '{}' ? '' : ',' + text.slice(1, -1)}}` : text;
}

function requestSchema(format, body) {
  if (format === 'messages') return body.tools?.[0]?.input_schema ?? null;
  return body.response_format?.json_schema?.schema ?? null;
}

function lastUserText(format, body) {
  const users = (body.messages ?? []).filter((m) => m.role === 'user');
  const last = users[users.length - 1];
  if (!last) return '';
  if (typeof last.content === 'string') return last.content;
  return (last.content ?? []).map((p) => p.text ?? '').join('\n');
}

function allText(body) {
  return JSON.stringify(body.messages ?? []) + (typeof body.system === 'string' ? body.system : '');
}

function keyOf(req, format) {
  if (format === 'messages') return req.headers['x-api-key'] ?? '';
  const auth = req.headers.authorization ?? '';
  return auth.startsWith('Bearer ') ? auth.slice(7) : '';
}

function keyPasses(key) {
  return key.startsWith('test-') && !key.startsWith('test-falsch');
}

function seededVector(text, dims = 8) {
  let h = 2166136261;
  for (const ch of text) h = Math.imul(h ^ ch.codePointAt(0), 16777619) >>> 0;
  const out = [];
  for (let i = 0; i < dims; i++) {
    h = Math.imul(h ^ (h >>> 13), 1274126177) >>> 0;
    out.push(Math.round(((h / 4294967295) * 2 - 1) * 1e6) / 1e6);
  }
  return out;
}

export async function startAiProviderFake({ antworten = [] } = {}) {
  const state = { rules: [...antworten], requests: [], sockets: new Set() };

  function findRule(task, userText) {
    for (let i = state.rules.length - 1; i >= 0; i--) {
      const r = state.rules[i];
      if (r.aufgabe && r.aufgabe !== task) continue;
      if (r.enthaelt && !userText.includes(r.enthaelt)) continue;
      if (typeof r.mal === 'number') {
        if (r.mal <= 0) continue;
        r.mal -= 1;
      }
      return r;
    }
    return null;
  }

  function sendJson(res, status, value, headers = {}) {
    res.writeHead(status, { 'content-type': 'application/json', ...headers });
    res.end(JSON.stringify(value));
  }

  function providerError(res, format, status, message, headers = {}) {
    const body =
      format === 'messages'
        ? { type: 'error', error: { type: status === 401 ? 'authentication_error' : 'api_error', message } }
        : { error: { message, type: status === 401 ? 'invalid_request_error' : 'server_error', code: null } };
    sendJson(res, status, body, headers);
  }

  // What the model "says": text, the stop reason and the token counts.
  function composeAnswer(format, body, rule) {
    const schema = requestSchema(format, body);
    const fault = rule?.fehler?.art;
    let text;
    let stop = rule?.antwort?.stop ?? 'fertig';
    if (rule?.antwort && 'json' in rule.antwort) text = JSON.stringify(rule.antwort.json);
    else if (rule?.antwort && 'text' in rule.antwort) text = String(rule.antwort.text);
    else if (fault === 'json_kaputt') text = '{"profil": "abgeschnitten", ';
    else if (fault === 'schema_falsch') text = JSON.stringify({ falsch: true });
    else if (fault === 'zahl_absurd') text = dumpWithAbsurd(minimalValue(schema ?? { type: 'object' }, true));
    else if (schema) text = JSON.stringify(minimalValue(schema));
    else text = 'Antwort des Teststands.';
    if (fault === 'verweigert') {
      stop = 'verweigert';
      text = '';
    }
    if (fault === 'laenge') {
      stop = 'laenge';
      text = text.slice(0, Math.max(1, Math.floor(text.length / 2)));
    }
    const tokensIn = rule?.antwort?.tokens_in ?? Math.max(1, Math.ceil(allText(body).length / 4));
    const tokensOut = rule?.antwort?.tokens_out ?? Math.max(1, Math.ceil(text.length / 4));
    return { text, stop, tokensIn, tokensOut, toolUse: format === 'messages' && schema != null };
  }

  function chatStop(stop) {
    return stop === 'laenge' ? 'length' : stop === 'verweigert' ? 'stop' : 'stop';
  }
  function messagesStop(stop, toolUse) {
    if (stop === 'laenge') return 'max_tokens';
    if (stop === 'verweigert') return 'refusal';
    return toolUse ? 'tool_use' : 'end_turn';
  }

  function plainBody(format, body, a) {
    if (format === 'messages') {
      const content = a.toolUse
        ? [{ type: 'tool_use', id: 'toolu_stand', name: body.tools[0].name, input: safeParse(a.text) }]
        : [{ type: 'text', text: a.text }];
      return {
        id: 'msg_stand', type: 'message', role: 'assistant', model: body.model, content,
        stop_reason: messagesStop(a.stop, a.toolUse), usage: { input_tokens: a.tokensIn, output_tokens: a.tokensOut },
      };
    }
    const message = { role: 'assistant', content: a.stop === 'verweigert' ? null : a.text };
    if (a.stop === 'verweigert') message.refusal = 'Dazu kann ich nichts sagen.';
    return {
      id: 'chatcmpl-stand', object: 'chat.completion', model: body.model,
      choices: [{ index: 0, message, finish_reason: chatStop(a.stop) }],
      usage: { prompt_tokens: a.tokensIn, completion_tokens: a.tokensOut, total_tokens: a.tokensIn + a.tokensOut },
    };
  }

  // The SSE events of one answer, the final one last.
  function streamEvents(format, body, a) {
    const pieces = a.text.match(/[\s\S]{1,12}/g) ?? [];
    if (format === 'messages') {
      const ev = (type, data) => `event: ${type}\ndata: ${JSON.stringify({ type, ...data })}\n\n`;
      const out = [ev('message_start', { message: { id: 'msg_stand', type: 'message', role: 'assistant',
        model: body.model, content: [], usage: { input_tokens: a.tokensIn, output_tokens: 1 } } })];
      out.push(ev('content_block_start', { index: 0, content_block: a.toolUse
        ? { type: 'tool_use', id: 'toolu_stand', name: body.tools[0].name, input: {} } : { type: 'text', text: '' } }));
      for (const p of pieces)
        out.push(ev('content_block_delta', { index: 0, delta: a.toolUse
          ? { type: 'input_json_delta', partial_json: p } : { type: 'text_delta', text: p } }));
      out.push(ev('content_block_stop', { index: 0 }));
      out.push(ev('message_delta', { delta: { stop_reason: messagesStop(a.stop, a.toolUse) },
        usage: { output_tokens: a.tokensOut } }));
      out.push(ev('message_stop', {}));
      return out;
    }
    const chunk = (choices, extra = {}) =>
      `data: ${JSON.stringify({ id: 'chatcmpl-stand', object: 'chat.completion.chunk', model: body.model, choices, ...extra })}\n\n`;
    const out = [chunk([{ index: 0, delta: { role: 'assistant', content: '' }, finish_reason: null }])];
    if (a.stop === 'verweigert')
      out.push(chunk([{ index: 0, delta: { refusal: 'Dazu kann ich nichts sagen.' }, finish_reason: null }]));
    for (const p of pieces) out.push(chunk([{ index: 0, delta: { content: p }, finish_reason: null }]));
    out.push(chunk([{ index: 0, delta: {}, finish_reason: chatStop(a.stop) }]));
    out.push(chunk([], { usage: { prompt_tokens: a.tokensIn, completion_tokens: a.tokensOut,
      total_tokens: a.tokensIn + a.tokensOut } }));
    out.push('data: [DONE]\n\n');
    return out;
  }

  function safeParse(text) {
    try {
      return JSON.parse(text);
    } catch {
      return { roh: text };
    }
  }

  async function answerModel(req, res, format, body) {
    const task = req.headers['x-velkor-aufgabe'] ?? '';
    const rule = findRule(task, lastUserText(format, body));
    const fault = rule?.fehler;
    if (fault && !FAULTS.has(fault.art)) return providerError(res, format, 400, `unbekannte Fehlerart ${fault.art}`);
    if (fault?.art === 'timeout') return; // never answers; the socket stays open until the client gives up
    if (fault?.art === 'status') {
      const headers = fault.retry_after != null ? { 'retry-after': String(fault.retry_after) } : {};
      return providerError(res, format, fault.status ?? 500, `Teststand: Status ${fault.status ?? 500}`, headers);
    }
    if (fault?.art === 'html') {
      res.writeHead(fault.status ?? 502, { 'content-type': 'text/html' });
      return res.end('<html><body><h1>502 Bad Gateway</h1></body></html>');
    }
    const a = composeAnswer(format, body, rule);
    if (!body.stream) {
      if (fault?.art === 'langsam') await delay(fault.ms ?? 3000);
      if (fault?.art === 'abbruch') {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.write(JSON.stringify(plainBody(format, body, a)).slice(0, fault.nach ?? 20));
        return res.destroy();
      }
      return sendJson(res, 200, plainBody(format, body, a));
    }
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    const events = streamEvents(format, body, a);
    const cutAfter = fault?.art === 'abbruch' ? (fault.nach ?? 2) : Infinity;
    for (let i = 0; i < events.length; i++) {
      if (i >= cutAfter) return res.destroy();
      res.write(events[i]);
      if (fault?.art === 'langsam' && i === 0) await delay(fault.ms ?? 3000);
    }
    res.end();
  }

  function delay(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  function embeddings(res, body) {
    const inputs = Array.isArray(body.input) ? body.input : [body.input ?? ''];
    const data = inputs.map((text, index) => ({ object: 'embedding', index, embedding: seededVector(String(text)) }));
    const tokens = inputs.reduce((n, t) => n + Math.max(1, Math.ceil(String(t).length / 4)), 0);
    sendJson(res, 200, { object: 'list', data, model: body.model, usage: { prompt_tokens: tokens, total_tokens: tokens } });
  }

  const server = createServer((req, res) => {
    let raw = '';
    req.on('data', (d) => {
      raw += d;
    });
    req.on('end', () => {
      const path = (req.url ?? '').split('?')[0];
      if (path === '/_fake/regeln' && req.method === 'POST') {
        const rule = safeParse(raw);
        state.rules.push(rule);
        return sendJson(res, 200, { ok: true, regeln: state.rules.length });
      }
      if (path === '/_fake/anfragen') return sendJson(res, 200, state.requests);
      if (path === '/_fake/zuruecksetzen' && req.method === 'POST') {
        state.rules.length = 0;
        state.requests.length = 0;
        return sendJson(res, 200, { ok: true });
      }
      const format = path === '/v1/messages' ? 'messages' : 'chat';
      const key = keyOf(req, format);
      const body = raw ? safeParse(raw) : {};
      state.requests.push({
        pfad: path, aufgabe: req.headers['x-velkor-aufgabe'] ?? null, schluessel: key.slice(-4), body,
      });
      if (!keyPasses(key)) return providerError(res, format, 401, 'Teststand: Schlüssel ungültig.');
      if (path === '/v1/models' && req.method === 'GET')
        return sendJson(res, 200, { object: 'list', data: [{ id: 'stand-modell', object: 'model' }] });
      if (path === '/v1/embeddings') return embeddings(res, body);
      if (path === '/v1/chat/completions' || path === '/v1/messages') return void answerModel(req, res, format, body);
      providerError(res, format, 404, `Teststand: ${path} gibt es nicht.`);
    });
  });
  server.on('connection', (s) => {
    state.sockets.add(s);
    s.on('close', () => state.sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    state,
    close: () =>
      new Promise((resolve) => {
        for (const s of state.sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const i = process.argv.indexOf('--antworten');
  const antworten = i > 0 ? JSON.parse(readFileSync(process.argv[i + 1], 'utf8')) : [];
  const fake = await startAiProviderFake({ antworten });
  process.stdout.write(JSON.stringify({ url: fake.url }) + '\n');
}
