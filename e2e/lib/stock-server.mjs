// A local HTTPS server standing in for Pexels and Pixabay: their video searches in their own formats,
// the thumbnails and the clip files, by the Host the request names. `state[host]` picks a failure of
// that search host ("refused", "html", "many", "empty"); `state.slow` sends clip 101 slowly, and the file
// named by `state.broken` is cut off halfway. With `state.plain`, the stalling and the huge file are plain
// clips too. A search whose query
// is "bench-N" answers clips whose ids begin with N, so that each search's results can be told apart.
import { readFile } from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';

import { answerJson } from './local-servers.mjs';

export const STOCK_HOSTS = ['api.pexels.com', 'images.pexels.com', 'videos.pexels.com', 'pixabay.com', 'cdn.pixabay.com'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const pexelsVideo = (id, duration, { width = 1080, height = 1920, file = `${id}.mp4`, name = 'Ana Ruiz' } = {}) => ({
  id, url: `https://www.pexels.com/video/red-sky-${id}/`, image: `https://images.pexels.com/${id}.png`, duration, width, height,
  user: { name, url: 'https://www.pexels.com/@ana' },
  video_files: [{ link: `https://videos.pexels.com/${file}`, file_type: 'video/mp4', quality: 'hd', width: 360, height: 640 }],
  video_pictures: [{ nr: 0, picture: `https://images.pexels.com/${id}.png` }],
});
const pixabayHit = (id, duration) => ({
  id, duration, pageURL: `https://pixabay.com/videos/blue-${id}/`, tags: 'blue, sea', user: 'Bo', user_id: 7,
  videos: { medium: { url: `https://cdn.pixabay.com/${id}.mp4`, width: 640, height: 360, size: 1000, thumbnail: `https://cdn.pixabay.com/${id}.png` } },
});

// The stand-in: searches by host, thumbnails and files from the folder; `state` picks the failures.
export function stockServer(certificate, files, state, seen) {
  return https.createServer({ key: certificate.key, cert: certificate.cert }, async (request, response) => {
    const host = (request.headers.host ?? '').split(':')[0];
    const url = new URL(request.url, `https://${host}`);
    seen.push({ host, path: url.pathname, query: Object.fromEntries(url.searchParams), authorization: request.headers.authorization });
    const mode = state[host] ?? 'ok';
    if (host === 'api.pexels.com' || host === 'pixabay.com') {
      if (mode === 'refused') return answerJson(response, 401, { error: 'Invalid key' });
      if (mode === 'html') {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        return response.end('<html><body>Sign in to this network first</body></html>');
      }
      if (mode === 'empty') return answerJson(response, 200, host === 'pixabay.com' ? { total: 0, totalHits: 0, hits: [] } : { page: 1, per_page: 0, total_results: 0, videos: [] });
      const many = mode === 'many';
      const bench = /^bench-(\d+)$/.exec(url.searchParams.get('query') ?? url.searchParams.get('q') ?? '');
      if (bench && host === 'api.pexels.com') {
        const videos = Array.from({ length: 20 }, (_, i) => pexelsVideo(Number(bench[1]) * 100 + i, 5 + (i % 10), { width: 1920, height: 1080 }));
        return answerJson(response, 200, { page: 1, per_page: 20, total_results: 20, videos });
      }
      if (bench) {
        const hits = Array.from({ length: 20 }, (_, i) => pixabayHit(Number(bench[1]) * 100 + 50 + i, 5 + (i % 10)));
        return answerJson(response, 200, { total: 20, totalHits: 20, hits });
      }
      if (host === 'api.pexels.com') {
        const videos = many
          ? Array.from({ length: 10000 }, (_, i) => pexelsVideo(1000 + i, 5))
          : [pexelsVideo(101, 4), pexelsVideo(102, 22), pexelsVideo(103, 2.5), pexelsVideo(104, 6, { file: 'stall.mp4', name: 'Cy' }), pexelsVideo(105, 7, { file: 'huge.mp4', name: 'Di' })];
        return answerJson(response, 200, { page: 1, per_page: videos.length, total_results: videos.length, videos });
      }
      const hits = many ? Array.from({ length: 10000 }, (_, i) => pixabayHit(5000 + i, 5)) : [pixabayHit(201, 5), pixabayHit(202, 21), pixabayHit(203, 9)];
      return answerJson(response, 200, { total: hits.length, totalHits: hits.length, hits });
    }
    const name = url.pathname.slice(1);
    if (name === 'stall.mp4' && !state.plain) {
      response.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': 4 * 1048576 });
      response.write(Buffer.alloc(1048576));
      return; // and nothing more, until the client goes
    }
    if (name === 'huge.mp4' && !state.plain) {
      const size = 600 * 1048576;
      response.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': size });
      const chunk = Buffer.alloc(1048576);
      for (let sent = 0; sent < size && !response.destroyed; sent += chunk.length) {
        if (!response.write(chunk)) await new Promise((resolve) => response.once('drain', resolve).once('close', resolve));
      }
      return response.end();
    }
    const file = name.endsWith('.png') ? 'thumb.png' : name === '101.mp4' ? 'red.mp4' : 'blue.mp4';
    const body = await readFile(path.join(files, file));
    response.writeHead(200, { 'Content-Type': file.endsWith('.png') ? 'image/png' : 'video/mp4', 'Content-Length': body.length });
    if (name === state.broken) {
      response.write(body.subarray(0, body.length >> 1));
      return void setTimeout(() => response.destroy(), 50);
    }
    if (name === '101.mp4' && state.slow) {
      // Slowly, so that the panel's progress shows before the end.
      for (let at = 0; at < body.length; at += 2048) {
        response.write(body.subarray(at, at + 2048));
        await sleep(100);
      }
      return response.end();
    }
    response.end(body);
  });
}

