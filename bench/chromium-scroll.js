// Headless Chromium's own load-and-scroll of one page over the DevTools protocol, with the
// render helper's steps: load, wait for a quiet network, scroll one screen, wait again,
// until the page's end stops growing. Prints the seconds from navigation to the last step.
//   node bench/chromium-scroll.js DEVTOOLS_PORT URL     (needs the npm package ws)
'use strict';
const http = require('http');
const WebSocket = require('ws');

// The helper's waits: a quiet network, its poll, the longest step, the most screens.
const kQuietMs = 500;
const kPollMs = 100;
const kMostStepMs = 3000;
const kMostScreens = 200;
const kScroll = `(function () {
  var root = document.documentElement, body = document.body;
  var height = Math.max(root.scrollHeight, body ? body.scrollHeight : 0);
  var bottom = window.scrollY + window.innerHeight >= height - 2;
  window.scrollBy(0, window.innerHeight);
  return [height, bottom];
})()`;
const kHeight = `(function () {
  var root = document.documentElement, body = document.body;
  return Math.max(root.scrollHeight, body ? body.scrollHeight : 0);
})()`;

function pageSocketUrl(port) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: '/json/list' }, (answer) => {
      let text = '';
      answer.on('data', (piece) => { text += piece; });
      answer.on('end', () => {
        const page = JSON.parse(text).find((target) => target.type === 'page');
        page ? resolve(page.webSocketDebuggerUrl) : reject(new Error('no page target'));
      });
    }).on('error', reject);
  });
}

async function main() {
  const [port, url] = process.argv.slice(2);
  const socket = new WebSocket(await pageSocketUrl(Number(port)), { perMessageDeflate: false });
  await new Promise((resolve) => socket.on('open', resolve));
  let nextId = 1;
  const waiting = new Map();
  let lastRequest = Date.now();
  let loaded = null;
  socket.on('message', (data) => {
    const message = JSON.parse(data);
    if (message.id && waiting.has(message.id)) {
      waiting.get(message.id)(message.result);
      waiting.delete(message.id);
    } else if (message.method === 'Network.requestWillBeSent') {
      lastRequest = Date.now();
    } else if (message.method === 'Page.loadEventFired' && loaded) {
      loaded();
    }
  });
  const send = (method, params = {}) => new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, resolve);
    socket.send(JSON.stringify({ id, method, params }));
  });
  const evaluate = async (expression) =>
    (await send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
  const quiet = () => new Promise((resolve) => {
    const stepStart = Date.now();
    const poll = setInterval(() => {
      const now = Date.now();
      const sinceStep = now - stepStart;
      if (Math.min(sinceStep, now - lastRequest) >= kQuietMs || sinceStep >= kMostStepMs) {
        clearInterval(poll);
        resolve();
      }
    }, kPollMs);
  });

  await send('Network.enable');
  await send('Page.enable');
  await send('Emulation.setDeviceMetricsOverride',
             { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  const start = Date.now();
  const load = new Promise((resolve) => { loaded = resolve; });
  await send('Page.navigate', { url });
  await load;
  await quiet();
  let screens = 0;
  while (screens < kMostScreens) {
    const [height, bottom] = await evaluate(kScroll);
    ++screens;
    await quiet();
    const now = await evaluate(kHeight);
    if (bottom && now <= height)
      break;
  }
  const pictures = await evaluate('document.images.length');
  console.log(`${((Date.now() - start) / 1000).toFixed(2)} ${screens} ${pictures}`);
  socket.close();
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
