// The web page around the player: it loads a show (the demo, a zip from ?show=URL, the show a
// published page names, or one dropped or picked), unpacks it into the player's in-memory file
// system, plays it, and hands the player keys, the close and the power state. The player draws
// into the canvas and beeps through the hooks in `page`. What the player writes (its state
// file) is kept in the browser's local storage for each show (a picked file by its contents),
// and put back when the same show is loaded again.
import {readZip, ZipError, crc32} from './zip.js';

const kScreenWidth = 640;
const kScreenHeight = 240;
const kMostScale = 8;
// A fractional scale (the whole width, pixels kept sharp) is used where it is this much larger
// than the largest integer scale that fits.
const kMuchLarger = 1.25;
const kStoredLimit = 64 * 1024;  // the most a show may keep in local storage
const kStorePrefix = 'flipshow:';
// An on-screen key held down repeats as a keyboard's does.
const kRepeatDelayMs = 400;
const kRepeatEveryMs = 60;
const kBeepGain = 0.08;

const params = new URLSearchParams(location.search);
const look = {
  // ?scale=N: the largest integer scale up to N that fits; without it, the best fit.
  scale: params.has('scale') ? Math.min(kMostScale, Math.max(1, parseInt(params.get('scale'), 10) || 1)) : null,
  gray: params.get('palette') === 'gray',
  mute: params.get('mute') === '1',
};

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const screenBox = document.getElementById('screen-box');
const playerBox = document.getElementById('player');
const pad = document.getElementById('pad');
const messageLine = document.getElementById('message');
const showName = document.getElementById('show-name');
const progressBox = document.getElementById('progress');
const progressText = document.getElementById('progress-text');
const progressBar = document.getElementById('progress-bar');
const shareButton = document.getElementById('share');
const shareNote = document.getElementById('share-note');

// What tests and measurements read: when the title was drawn, how often the player drew and
// played, the message shown, the first beeps asked for (frequency, length, delay).
const status = {titleDrawnAt: null, drawn: 0, plays: 0, ended: 0, message: '', beeps: [], fetched: []};
const kBeepsKept = 100;

let module = null;
let current = null;  // the show playing: {source, root, playing (a promise), running}
let shows = 0;
let audio = null;
const latches = {shift: false, ctrl: false};

// ---- hooks the player calls -------------------------------------------------------------

const page = {
  draw(pixels, width, height) {
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    status.drawn++;
    describeScreen();
    if (status.titleDrawnAt === null && !allOneColour(pixels)) status.titleDrawnAt = performance.now();
  },
  beep(frequency, lengthMs, delayMs) {
    if (status.beeps.length < kBeepsKept) status.beeps.push([frequency, lengthMs, delayMs]);
    if (audio === null || audio.state !== 'running' || frequency <= 0) return;
    const start = audio.currentTime + delayMs / 1000;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = kBeepGain;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(start + lengthMs / 1000);
  },
};

function allOneColour(pixels) {
  const words = new Uint32Array(pixels.buffer, pixels.byteOffset, pixels.length / 4);
  const first = words[0];
  for (let i = 1; i < words.length; i++) if (words[i] !== first) return false;
  return true;
}

function wake() {
  if (module !== null && module.flipshowWake) module.flipshowWake();
}

// ---- the page's look ------------------------------------------------------------------

// The size of the screen on the page, in CSS pixels for each of its pixels: the largest integer
// scale that fits the room (up to ?scale=), or, where none fits or the room's width is much
// larger, the scale that fills the room. Room: the window's width, and its height less the
// keys in fullscreen.
function screenScale(room, full) {
  const fit = Math.min(room.w / kScreenWidth, room.h / kScreenHeight);
  const most = look.scale !== null ? look.scale : full ? Infinity : kMostScale;
  const whole = Math.min(most, Math.floor(fit));
  if (whole >= 1 && (look.scale !== null || fit < whole * kMuchLarger)) return whole;
  return Math.min(fit, Math.max(most, 1));
}

function applyScale() {
  const full = document.fullscreenElement === playerBox;
  const room = full ? {w: window.innerWidth, h: window.innerHeight - pad.offsetHeight - 8}
                    : {w: screenBox.clientWidth, h: window.innerHeight};
  const scale = screenScale(room, full);
  canvas.style.width = `${Math.floor(kScreenWidth * scale)}px`;
  canvas.style.height = `${Math.floor(kScreenHeight * scale)}px`;
  status.scale = scale;
}

// The canvas's name for assistive technology: the show, and the words the screen shows.
let described = '';
function describeScreen() {
  const texts = module === null || !module._flipshow_screen_texts ? ''
    : module.UTF8ToString(module._flipshow_screen_texts()).split('\n').filter(Boolean).join('. ');
  const name = current !== null ? current.source.name : 'no show';
  const label = texts === '' ? `The player's screen, playing ${name}` : `The player's screen, playing ${name}: ${texts}`;
  if (label !== described) {
    described = label;
    canvas.setAttribute('aria-label', label);
  }
}

// Loading progress over the screen: `done` of `total` bytes (total 0 when unknown), or hidden.
const progressParts = new Map();
function showProgress(what, done, total) {
  if (what !== null) progressParts.set(what, {done, total});
  let sumDone = 0, sumTotal = 0, known = true, names = [];
  for (const [name, part] of progressParts) {
    if (part.done === null) continue;
    names.push(name);
    sumDone += part.done;
    sumTotal += part.total;
    if (!part.total) known = false;
  }
  if (names.length === 0) {
    progressBox.hidden = true;
    return;
  }
  progressBox.hidden = false;
  const kb = (n) => `${Math.round(n / 1024)} KB`;
  progressText.textContent = `Loading ${names.join(' and ')}… ${kb(sumDone)}${known ? ` of ${kb(sumTotal)}` : ''}`;
  if (known && sumTotal > 0) progressBar.value = sumDone / sumTotal;
  else progressBar.removeAttribute('value');
}
function endProgress(what) {
  progressParts.set(what, {done: null, total: 0});
  showProgress(null);
}

// Fetches `url` whole, telling showProgress as it comes in. Resolves to the response and its bytes.
async function fetchWithProgress(url, what) {
  showProgress(what, 0, 0);
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    endProgress(what);
    throw error;
  }
  if (!response.ok || !response.body) {
    endProgress(what);
    return {response, bytes: null};
  }
  const total = Number(response.headers.get('Content-Length')) || 0;
  const reader = response.body.getReader();
  const chunks = [];
  let done = 0;
  showProgress(what, 0, total);
  try {
    for (;;) {
      const {done: finished, value} = await reader.read();
      if (finished) break;
      chunks.push(value);
      done += value.length;
      showProgress(what, done, total && Math.max(total, done));
    }
  } finally {
    endProgress(what);
  }
  const bytes = new Uint8Array(done);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  status.fetched.push({url, at: performance.now()});
  return {response, bytes};
}

function say(text) {
  status.message = text;
  messageLine.textContent = text;
  messageLine.hidden = text === '';
}

// ---- loading a show -------------------------------------------------------------------

class ShowError extends Error {}

// Calls an export of the player with a string argument. (Not through ccall, which while the
// player waits would take the call for the end of the wait.)
function withString(text, use) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const buffer = module._malloc(bytes.length);
  module.HEAPU8.set(bytes, buffer);
  try {
    return use(buffer);
  } finally {
    module._free(buffer);
  }
}

// What to unpack of a zip, as the player's side reads its directory: the entries, where each
// goes relative to the show's folder, how it is stored. Throws a ZipError for a zip refused.
function planZip(bytes) {
  const buffer = module._malloc(Math.max(1, bytes.length));
  module.HEAPU8.set(bytes, buffer);
  try {
    const planned = module._flipshow_zip_plan(buffer, bytes.length);
    const answer = module.UTF8ToString(module._flipshow_reason());
    if (!planned) throw new ZipError(answer);
    return JSON.parse(answer);
  } finally {
    module._free(buffer);
  }
}

// Counts n more bytes inflated on the player's side: null while within its limit, else why not.
function inflated(n) {
  return module._flipshow_zip_inflated(n) ? null : module.UTF8ToString(module._flipshow_reason());
}

function removeTree(path) {
  const FS = module.FS;
  if (!FS.analyzePath(path).exists) return;
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const child = `${path}/${name}`;
    if (FS.isDir(FS.stat(child).mode)) removeTree(child);
    else FS.unlink(child);
  }
  FS.rmdir(path);
}

// Every file below `path`, as [path, stat].
function filesBelow(path, out = []) {
  const FS = module.FS;
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const child = `${path}/${name}`;
    const stat = FS.stat(child);
    if (FS.isDir(stat.mode)) filesBelow(child, out);
    else out.push([child, stat]);
  }
  return out;
}

async function fetchShow(url) {
  let response, bytes;
  try {
    ({response, bytes} = await fetchWithProgress(url, 'the show'));
  } catch {
    throw new ShowError(`cannot load the show from ${url}: the network failed, or the server does not let ` +
                        'this page read it (cross-origin)');
  }
  if (!response.ok) {
    const why = response.status === 404 ? 'not found' : `the server answered ${response.statusText || 'no'}`;
    throw new ShowError(`cannot load the show from ${url}: ${why} (${response.status})`);
  }
  return bytes !== null ? bytes : new Uint8Array(await response.arrayBuffer());
}

// Unpacks the zip into a new folder and lays out its drives. Nothing is left behind when it
// cannot be played.
async function unpack(source, bytes) {
  const FS = module.FS;
  const entries = await readZip(bytes, planZip(bytes), inflated);
  const root = `/shows/${++shows}`;
  try {
    FS.mkdirTree(`${root}/files`);
    for (const entry of entries) {
      const path = `${root}/files/${entry.path}`;
      try {
        if (entry.folder) {
          FS.mkdirTree(path);
        } else {
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, entry.data);
        }
      } catch {
        throw new ZipError(`${entry.shown}: it cannot be unpacked (a file and a folder of one name)`);
      }
    }
    const laidOut = withString(`${root}/files`, (files) => withString(`${root}/list`,
                                                                        (list) => module._flipshow_lay_out(files, list)));
    if (!laidOut) throw new ZipError(module.UTF8ToString(module._flipshow_reason()));
  } catch (error) {
    removeTree(root);
    throw error;
  }
  // What the player writes from now on is told apart by its time.
  for (const [path] of filesBelow(root)) FS.utime(path, 0, 0);
  // Scripts of a folder left out of its list, one line each.
  const warnings = module.UTF8ToString(module._flipshow_reason()).split('\n').filter(Boolean);
  return {root, warnings};
}

// ---- what a show keeps between visits -------------------------------------------------

function storeKey(source) {
  return kStorePrefix + source.key;
}

function restoreKept(show) {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(storeKey(show.source)) || '{}');
  } catch {
    return;
  }
  const FS = module.FS;
  for (const [relative, base64] of Object.entries(kept)) {
    const path = `${show.root}/${relative}`;
    const folder = path.slice(0, path.lastIndexOf('/'));
    if (relative.includes('..') || !FS.analyzePath(folder).exists) continue;
    FS.writeFile(path, Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
  }
}

// Keeps the files the player wrote (those newer than the unpacking).
function keep(show) {
  const FS = module.FS;
  const kept = {};
  let size = 0;
  for (const [path, stat] of filesBelow(show.root)) {
    if (stat.mtime.getTime() <= 0) continue;
    const data = FS.readFile(path);
    size += data.length;
    if (size > kStoredLimit) return;
    kept[path.slice(show.root.length + 1)] = btoa(Array.from(data, (b) => String.fromCharCode(b)).join(''));
  }
  try {
    localStorage.setItem(storeKey(show.source), JSON.stringify(kept));
  } catch {
    // Storage full or refused: the choice is simply not remembered.
  }
}

function saveNow() {
  if (current === null || !current.running) return;
  module._flipshow_save_state();
  keep(current);
}

// ---- playing --------------------------------------------------------------------------

function play(show) {
  current = show;
  show.running = true;
  status.plays++;
  showName.textContent = show.source.name;
  shareButton.disabled = false;
  describeScreen();
  // The one call that waits: it returns (a promise) when the show has ended.
  show.playing = module.ccall('flipshow_play', 'number', ['number', 'number'], [look.gray ? 1 : 0, look.mute ? 1 : 0],
                              {async: true}).then((exitValue) => {
    show.running = false;
    keep(show);
    status.ended++;
    if (current === show) {
      say(`${show.source.name} has ended. Open a show, or reload the page to play it again.`);
    }
    return exitValue;
  }, (error) => {
    show.running = false;
    say(`${show.source.name}: the player stopped (${error})`);
  });
}

async function stop(show) {
  if (show === null) return;
  if (show.running) {
    module._flipshow_close();
    wake();
  }
  await show.playing;
  removeTree(show.root);
}

// Loads a show and plays it in place of the one playing; a show that cannot be loaded leaves
// that one playing and says why. A show opened before the player is ready waits for it.
let playerReady;
let loading = new Promise((resolve) => {
  playerReady = resolve;
});
let chosen = false;  // the user has opened a show (which the first show does not replace)
function load(source) {
  loading = loading.then(async () => {
    let root, warnings;
    try {
      ({root, warnings} = await unpack(source, await source.bytes()));
    } catch (error) {
      say(error instanceof ShowError ? error.message : `${source.name}: ${error.message}`);
      return;
    }
    say(warnings.map((warning) => `${source.name}: ${warning}`).join(' '));
    const previous = current;
    current = null;
    await stop(previous);
    const show = {source, root, running: false, playing: null};
    restoreKept(show);
    play(show);
  });
  return loading;
}

// What a file's contents are known by: their SHA-256 where the browser computes it (secure
// pages), else their CRC-32 and length.
async function contentKey(bytes) {
  if (window.crypto && crypto.subtle) {
    try {
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return `sha256:${Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')}`;
    } catch {
      // fall through to the checksum
    }
  }
  return `crc32:${crc32(bytes).toString(16)}:${bytes.length}`;
}

function fromFile(file) {
  const source = {name: file.name, key: null, url: null};
  source.bytes = async () => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    source.key = `file:${await contentKey(bytes)}`;
    return bytes;
  };
  return source;
}

// A show from an address; its bytes are fetched once, when first asked for.
function fromUrl(address) {
  const url = new URL(address, location.href).href;
  const last = decodeURIComponent(new URL(url).pathname.split('/').filter(Boolean).pop() || url);
  let fetching = null;
  return {name: last, key: url, url, bytes: () => (fetching ??= fetchShow(url))};
}

// A show held in the page itself (a page published as one file).
function fromInline(name, base64) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  return {name, key: `inline:${name}`, url: null, bytes: async () => bytes};
}

function openChosen(source) {
  chosen = true;
  load(source);
}

// ---- input ----------------------------------------------------------------------------

function startAudio() {
  // Browsers let a page make sound only after the user did something on it.
  if (look.mute) return;
  if (audio === null) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
  }
  if (audio.state === 'suspended') audio.resume();
}

function sendKey(key, shift, ctrl, repeat) {
  if (current === null || !current.running) return false;
  const taken = withString(key, (name) => module._flipshow_key(name, shift || latches.shift ? 1 : 0,
                                                              ctrl || latches.ctrl ? 1 : 0, repeat ? 1 : 0));
  if (!taken) return false;
  if (!repeat && key !== 'Alt') setLatches(false, false);
  wake();
  return true;
}

function sendKeyUp(key) {
  if (current === null || !current.running) return false;
  if (!withString(key, (name) => module._flipshow_key_up(name))) return false;
  setLatches(false, false);
  wake();
  return true;
}

function setLatches(shift, ctrl) {
  latches.shift = shift;
  latches.ctrl = ctrl;
  for (const button of document.querySelectorAll('[data-latch]')) {
    button.setAttribute('aria-pressed', String(latches[button.dataset.latch]));
  }
}

function modifiers(event) {
  if (module !== null) module._flipshow_modifiers(event.shiftKey ? 1 : 0, event.ctrlKey ? 1 : 0);
}

// Enter and Space on a focused control (a button, the file picker, the help) work the control.
function onControl(event) {
  return (event.key === 'Enter' || event.key === ' ') && event.target instanceof Element &&
         event.target.closest('button, input, summary, a') !== null;
}

window.addEventListener('keydown', (event) => {
  if (event.key === 'Shift' || event.key === 'Control') {
    modifiers(event);
  } else {
    startAudio();
  }
  // Shift and Control reach the player's side as well, whose rule says what they do to Alt.
  if (onControl(event)) return;
  if (sendKey(event.key, event.shiftKey, event.ctrlKey, event.repeat)) event.preventDefault();
});
window.addEventListener('keyup', (event) => {
  if (event.key === 'Shift' || event.key === 'Control') modifiers(event);
  if (sendKeyUp(event.key)) event.preventDefault();  // Alt: the browser's menu bar stays out
});
window.addEventListener('blur', () => {
  if (module !== null) module._flipshow_focus_lost();
});

// A key given once: a press and a release (Alt goes on its release).
function tapKey(key) {
  startAudio();
  sendKey(key, false, false, false);
  sendKeyUp(key);
}

// The key buttons act on click (a tap, a click, Enter or Space on the focused button). Held
// down with a pointer, a key acts at once and repeats as a keyboard's does; the click that
// ends such a press is not counted again.
for (const button of document.querySelectorAll('#pad [data-key]')) {
  let repeating = null;
  let pressedByPointer = false;
  const release = () => {
    clearTimeout(repeating);
    clearInterval(repeating);
    repeating = null;
  };
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();  // no focus ring, no text selection, no long-press menu
    pressedByPointer = true;
    tapKey(button.dataset.key);
    release();
    repeating = setTimeout(() => {
      repeating = setInterval(() => sendKey(button.dataset.key, false, false, true), kRepeatEveryMs);
    }, kRepeatDelayMs);
  });
  for (const end of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(end, release);
  button.addEventListener('click', () => {
    if (pressedByPointer) {
      pressedByPointer = false;
      return;
    }
    tapKey(button.dataset.key);
  });
}
for (const button of document.querySelectorAll('#pad [data-latch]')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    const which = button.dataset.latch;
    setLatches(which === 'shift' ? !latches.shift : latches.shift, which === 'ctrl' ? !latches.ctrl : latches.ctrl);
  });
}

// A tap (or a click) on the screen is Enter.
canvas.addEventListener('click', () => tapKey('Enter'));

const picker = document.getElementById('pick');
document.getElementById('open').addEventListener('click', () => picker.click());
picker.addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) openChosen(fromFile(file));
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (file) openChosen(fromFile(file));
});

document.getElementById('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else playerBox.requestFullscreen().catch(() => {});
});

// The link that plays the show playing now: this page with ?show= and the show's address.
function shareLink() {
  if (current === null) return null;
  const here = new URL(location.href);
  here.hash = '';
  if (current.source.url === null) return current.source.inline ? here.href : null;
  if (current.source.first && !params.get('show')) {
    here.searchParams.delete('show');
  } else {
    here.searchParams.set('show', current.source.url);
  }
  return here.href;
}

function tell(text) {
  shareNote.textContent = text;
  shareNote.hidden = text === '';
}

shareButton.addEventListener('click', async () => {
  const link = shareLink();
  if (link === null) {
    tell('A show opened from this computer has no address to share: put its file on a web server, ' +
         'then share this page with ?show= and the file\'s address.');
    return;
  }
  status.shared = link;
  tell(`The link to share: ${link}`);
  try {
    await navigator.clipboard.writeText(link);
    tell(`Link copied: ${link}`);
  } catch {
    // No clipboard for this page: the link stays shown to copy by hand.
  }
});
document.addEventListener('fullscreenchange', applyScale);
window.addEventListener('resize', applyScale);

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') saveNow();
});
window.addEventListener('pagehide', saveNow);

async function watchPower() {
  if (!navigator.getBattery) return;  // mains power, as the player is told without a battery
  try {
    const battery = await navigator.getBattery();
    const update = () => {
      module._flipshow_power(battery.charging ? 0 : 1, Math.round(battery.level * 100));
      wake();
    };
    battery.addEventListener('levelchange', update);
    battery.addEventListener('chargingchange', update);
    update();
  } catch {
    // No power state to be had: mains.
  }
}

// ---- start ----------------------------------------------------------------------------

window.flipshowPage = {
  status,
  // How many times the player has waited with nothing due while it waits now, else 0.
  idleWaits: () => (module === null ? 0 : module._flipshow_idle()),
  load: (address) => load(fromUrl(address)),
};

// The show to play first: ?show=URL, else the show a published page names (or holds), else
// the demo. Fetched at the same time as the player.
function firstShow() {
  const link = params.get('show');
  if (link) return fromUrl(link);
  const inline = document.getElementById('flipshow-show');
  const meta = document.querySelector('meta[name="flipshow-show"]');
  if (inline !== null) return {...fromInline(inline.dataset.name || 'the show', inline.textContent.trim()), inline: true};
  if (meta !== null) {
    const title = document.querySelector('meta[property="og:title"]');
    return {...fromUrl(meta.content), ...(title !== null ? {name: title.content} : {})};
  }
  return {...fromUrl('demo.zip'), name: 'the demo show'};
}

// The player's WebAssembly: held in the page (a page published as one file), or fetched.
async function playerCode() {
  const inline = document.getElementById('flipshow-wasm');
  if (inline !== null) return Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
  try {
    const {bytes} = await fetchWithProgress('flipshow.wasm', 'the player');
    return bytes;
  } catch {
    return null;  // the player's own loader tries, and says what failed
  }
}

applyScale();
shareButton.disabled = true;
const first = {...firstShow(), first: true};
const firstBytes = first.bytes();  // under way while the player loads
firstBytes.catch(() => {});
const code = await playerCode();
module = await createFlipshow(code !== null ? {flipshowPage: page, wasmBinary: code} : {flipshowPage: page});
window.flipshowPage.module = module;
await watchPower();
playerReady();
if (!chosen) load(first);
await loading;
showProgress(null);
