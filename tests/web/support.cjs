// What the browser tests and the measurements share: a static server on 127.0.0.1, zips made
// here, PNG screenshots of the native player, and Debian's chromium driven by puppeteer-core.
// The environment names the parts (tests/web/CMakeLists.txt sets it):
//   FLIPSHOW_SITE          the web player's static site
//   FLIPSHOW_BINARY        the native flipshow, for the screens the page must show
//   FLIPSHOW_NODE_MODULES  where npm ci installed puppeteer-core
//   FLIPSHOW_CHROMIUM      the browser
//   FLIPSHOW_CMAKE         cmake, whose tar unpacks the demo's zip for the native player
'use strict';
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const env = process.env;
const puppeteer = require(path.resolve(env.FLIPSHOW_NODE_MODULES, 'puppeteer-core'));

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.zip': 'application/zip',
};

// Serves `routes` ({'/': folder, '/shows/': folder}) on 127.0.0.1 at a free port; no other
// origin may read what it serves. Resolves to {url, close()}.
function serve(routes) {
  routes = Object.fromEntries(Object.entries(routes).map(([prefix, folder]) => [prefix, path.resolve(folder)]));
  const server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const prefix = Object.keys(routes).filter((p) => pathname.startsWith(p)).sort((a, b) => b.length - a.length)[0];
    const file = prefix === undefined ? null : path.join(routes[prefix], pathname.slice(prefix.length));
    if (file === null || path.relative(routes[prefix], file).startsWith('..')) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'}).end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// ---- zips ---------------------------------------------------------------------------------

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(data) {
  let crc = 0xffffffff;
  for (const byte of data) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// A zip of `entries`: {name (Buffer of raw bytes, or a string as UTF-8), data (Buffer; none
// for a folder), utf8 (sets the UTF-8 flag), stored (no compression), crc (a wrong one on
// purpose)}.
function makeZip(entries) {
  const locals = [];
  const directory = [];
  let offset = 0;
  for (const entry of entries) {
    const name = Buffer.isBuffer(entry.name) ? entry.name : Buffer.from(entry.name, 'utf8');
    const data = entry.data || Buffer.alloc(0);
    const packed = entry.stored || data.length === 0 ? data : zlib.deflateRawSync(data);
    const method = packed === data ? 0 : 8;
    const crc = entry.crc !== undefined ? entry.crc : crc32(data);
    const flags = entry.utf8 ? 0x0800 : 0;
    const size = entry.claimedSize !== undefined ? entry.claimedSize : data.length;
    // What a local header and a directory entry both say, from `at` on.
    const describe = (header, at) => {
      header.writeUInt16LE(20, at);  // the version needed to extract
      header.writeUInt16LE(flags, at + 2);
      header.writeUInt16LE(method, at + 4);
      header.writeUInt32LE(crc, at + 10);
      header.writeUInt32LE(packed.length, at + 14);
      header.writeUInt32LE(size, at + 18);
      header.writeUInt16LE(name.length, at + 22);
      return header;
    };
    const local = describe(Buffer.alloc(30), 4);
    local.writeUInt32LE(0x04034b50, 0);
    const central = describe(Buffer.alloc(46), 6);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);  // made by
    central.writeUInt32LE(offset, 42);
    locals.push(local, name, packed);
    directory.push(central, name);
    offset += local.length + name.length + packed.length;
  }
  const directoryBytes = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directoryBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directoryBytes, end]);
}

// CP932 bytes of a name: ASCII as it is, and the few Japanese characters the tests use.
const kCp932 = {'シ': [0x83, 0x56], 'ョ': [0x83, 0x87], 'ー': [0x81, 0x5b], '表': [0x95, 0x5c], '登': [0x93, 0x6f],
                '録': [0x98, 0x5e], 'ｿ': [0xbf], 'ﾌ': [0xcc], 'ﾄ': [0xc4]};
function cp932(text) {
  const bytes = [];
  for (const c of text) {
    if (c.charCodeAt(0) < 0x80) bytes.push(c.charCodeAt(0));
    else if (kCp932[c]) bytes.push(...kCp932[c]);
    else throw new Error(`no CP932 bytes for ${c} in the tests' table`);
  }
  return Buffer.from(bytes);
}

// Writes `files` ({relative UTF-8 path: Buffer or string, folders ending in '/'}) into a new
// temporary folder, as the native player reads a show; returns the folder.
function writeTree(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-web-'));
  for (const [name, data] of Object.entries(files)) {
    const target = path.join(root, name);
    if (name.endsWith('/')) {
      fs.mkdirSync(target, {recursive: true});
    } else {
      fs.mkdirSync(path.dirname(target), {recursive: true});
      fs.writeFileSync(target, data);
    }
  }
  return root;
}

// The demo's zip as the page plays it, unpacked for the native player.
function unpackDemo() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-demo-'));
  childProcess.execFileSync(env.FLIPSHOW_CMAKE, ['-E', 'tar', 'xf', path.join(env.FLIPSHOW_SITE, 'demo.zip')],
                            {cwd: root});
  return root;
}

// ---- the native player's screens -------------------------------------------------------

// The gray levels of an 8-bit gray PNG without interlacing, as the native player writes them.
function readGrayPng(file) {
  const png = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 0 || data[12] !== 0) throw new Error(`${file}: not an 8-bit gray PNG`);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; x++) {
      const a = x > 0 ? out[y * width + x - 1] : 0;
      const b = y > 0 ? out[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? out[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * width + x] = (line[x] + predicted) & 0xff;
    }
  }
  return {width, height, pixels: out};
}

// The screen the native player shows at the end of a headless run: `args` name the show
// (--root DIR, or a script), `keys` the keys.
function nativeScreen(args, keys) {
  const shot = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-shot-')), 'shot.png');
  childProcess.execFileSync(env.FLIPSHOW_BINARY, ['--headless', ...args, '--keys', keys, '--screenshot', shot]);
  const screen = readGrayPng(shot);
  fs.rmSync(path.dirname(shot), {recursive: true});
  return screen;
}

// ---- the page in chromium --------------------------------------------------------------

async function launch() {
  const args = ['--no-first-run', '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: env.FLIPSHOW_CHROMIUM, headless: true, args,
                           defaultViewport: {width: 1400, height: 900}});
}

// Waits until the player waits with nothing due (the show waits for a key), for the
// `after`-th time or later; returns how many such waits there have been.
async function untilIdle(page, after = 0, timeout = 20000) {
  const handle = await page.waitForFunction((n) => {
    const waits = window.flipshowPage ? window.flipshowPage.idleWaits() : 0;
    return waits > n ? waits : 0;
  }, {timeout, polling: 50}, after);
  return handle.jsonValue();
}

// The canvas's pixels as gray levels (the page at ?palette=gray draws 255, 170, 85, 0), one
// byte each; a pixel of any other colour is -1 (255 in the buffer) so that it never matches.
async function canvasGrays(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const grays = new Array(rgba.length / 4);
    for (let i = 0; i < grays.length; i++) {
      const r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
      grays[i] = r === g && g === b && [0, 85, 170, 255].includes(r) ? r : -1;
    }
    return {width: canvas.width, height: canvas.height, grays};
  });
  return {width: data.width, height: data.height, pixels: Buffer.from(data.grays.map((v) => (v < 0 ? 1 : v)))};
}

// The canvas's pixels as 0xRRGGBB, and its size on the page in CSS pixels.
async function canvasColours(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = [];
    for (let i = 0; i < rgba.length; i += 4) colours.push(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    const box = canvas.getBoundingClientRect();
    return {colours, shown: [box.width, box.height]};
  });
  return data;
}

// How two screens differ: "" when they are the same.
function screenDifference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `${actual.width} x ${actual.height}, not ${expected.width} x ${expected.height}`;
  }
  let count = 0, first = -1;
  for (let i = 0; i < actual.pixels.length; i++) {
    if (actual.pixels[i] !== expected.pixels[i]) {
      if (first < 0) first = i;
      count++;
    }
  }
  if (count === 0) return '';
  const x = first % expected.width, y = Math.floor(first / expected.width);
  return `${count} pixels differ, the first at (${x}, ${y}): ${actual.pixels[first]} instead of ${expected.pixels[first]}`;
}

// Drops a file of `bytes` named `name` on the page, as a file manager would.
async function drop(page, name, bytes) {
  await page.evaluate((fileName, base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], fileName, {type: 'application/zip'}));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, name, bytes.toString('base64'));
}

module.exports = {
  env, serve, makeZip, cp932, writeTree, unpackDemo, nativeScreen, launch, untilIdle, canvasGrays, canvasColours,
  screenDifference, drop,
};
