// A local HTTPS server standing in for Gemini's picture making: generate-content answers in Gemini's own
// format, each with one inline picture. `state.mode` picks a failure: "html" answers an HTML page in place
// of the JSON, "html-picture" an inline "picture" that is an HTML page. A prompt with "refuse" in it is
// declined as the provider declines. Every request is noted in `seen` with its prompt and references.
import https from 'node:https';

import { answerJson, readBody } from './local-servers.mjs';

export const PICTURE_HOSTS = ['generativelanguage.googleapis.com'];

const HTML_PAGE = '<!doctype html><html><body>Sign in to this network first</body></html>';

// `pictures` are PNG files' bytes handed out in turn.
export function pictureServer(certificate, pictures, state, seen) {
  let next = 0;
  return https.createServer({ key: certificate.key, cert: certificate.cert }, async (request, response) => {
    const body = JSON.parse((await readBody(request)) || '{}');
    const parts = body.contents?.[0]?.parts ?? [];
    const prompt = parts.find((p) => typeof p.text === 'string')?.text ?? '';
    const refs = parts.filter((p) => p.inlineData).map((p) => ({ mimeType: p.inlineData.mimeType, data: Buffer.from(p.inlineData.data, 'base64') }));
    seen.push({ path: request.url, key: request.headers['x-goog-api-key'], prompt, refs, config: body.generationConfig });
    if (!/^\/v1beta\/models\/[^/]+:generateContent$/.test(request.url)) return answerJson(response, 404, { error: { code: 404, message: 'Not found', status: 'NOT_FOUND' } });
    if (state.mode === 'html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      return response.end(HTML_PAGE);
    }
    const usageMetadata = { promptTokenCount: 12, candidatesTokenCount: 1290, totalTokenCount: 1302 };
    if (prompt.includes('refuse')) {
      return answerJson(response, 200, { candidates: [{ finishReason: 'IMAGE_SAFETY', index: 0 }], usageMetadata, modelVersion: 'gemini-3.1-flash-image' });
    }
    const data = state.mode === 'html-picture' ? Buffer.from(HTML_PAGE) : pictures[next++ % pictures.length];
    answerJson(response, 200, {
      candidates: [{ content: { role: 'model', parts: [{ inlineData: { mimeType: 'image/png', data: data.toString('base64') } }] }, finishReason: 'STOP', index: 0 }],
      usageMetadata,
      modelVersion: 'gemini-3.1-flash-image',
    });
  });
}
