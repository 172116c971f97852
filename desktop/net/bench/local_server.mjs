// The bench's local server on 127.0.0.1:8080, in a process of its own: "ok" for any path, and
// 256 MiB for /big. Prints "ready" once it listens.
import http from 'node:http';

import { listenLocal } from '../../../e2e/lib/local-servers.mjs';

const kBig = 256 << 20;
const piece = Buffer.alloc(1 << 20, 0x61);
const server = http.createServer((request, response) => {
  if (request.url === '/big') {
    response.writeHead(200, { 'content-length': kBig });
    let sent = 0;
    const pump = () => {
      while (sent < kBig) {
        sent += piece.length;
        if (!response.write(piece)) return response.once('drain', pump);
      }
      response.end();
    };
    return pump();
  }
  response.setHeader('content-type', 'text/plain');
  response.end('ok');
});
await listenLocal(server, 8080);
console.log('ready');
