// The web page as a person uses it, in Debian's chromium: the screen's size on a phone and a
// laptop, fullscreen with the keys, the keyboard and assistive technology, a show opened while
// the player loads, loading progress, and what the page says and keeps.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {env, serve, makeZip, writeTree, unpackDemo, nativeScreen, launch, untilIdle, canvasGrays,
       screenDifference, drop} = require('./support.cjs');

let browser;
let site;

before(async () => {
  site = await serve({'/': env.FLIPSHOW_SITE});
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// A page in a context of its own; `hold` names files the server keeps back until released.
async function openPage(query, {viewport, hold = []} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (viewport) await page.setViewport(viewport);
  const requests = [];
  const held = [];
  let release = null;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    requests.push({url: request.url(), at: Date.now()});
    if (hold.some((name) => request.url().endsWith(name))) {
      held.push(request.url());
      released.then(() => request.continue());
    } else {
      request.continue();
    }
  });
  page.on('requestfinished', (request) => {
    const entry = requests.find((r) => r.url === request.url() && r.finished === undefined);
    if (entry) entry.finished = Date.now();
  });
  await page.goto(`${site.url}/index.html${query ? `?${query}` : ''}`, {waitUntil: hold.length ? 'domcontentloaded' : 'load'});
  return {page, errors, requests, held, release, close: () => context.close()};
}

async function shownSize(page) {
  return page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return [box.width, box.height, getComputedStyle(canvas).imageRendering];
  });
}

async function waitsNow(page) {
  return page.evaluate(() => window.flipshowPage.idleWaits());
}

// Two scripts, F1 and F2, each showing a picture of the demo's.
function twoScripts() {
  const demo = unpackDemo();
  const picture = (name) => fs.readFileSync(path.join(demo, 'A/SHOWS/PIC', name));
  const files = {
    'scripts/A.TXT': 'A.MGB xc yc\r\n-k\r\n',
    'scripts/B.TXT': 'B.MGB\r\n-k\r\n',
    'scripts/A.MGB': picture('CASTLE.MGB'),
    'scripts/B.MGB': picture('KEYS.MGB'),
  };
  fs.rmSync(demo, {recursive: true, force: true});
  return {files, zip: makeZip(Object.entries(files).map(([name, data]) => ({name, data: Buffer.from(data)})))};
}

test('the screen in CSS pixels: the width on a phone, 2x on a 1280-wide laptop, the best fit or ?scale=', async () => {
  const cases = [
    // [viewport, query, width shown, height shown]
    [{width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}, '', 390, 146],
    [{width: 1280, height: 800, deviceScaleFactor: 2}, '', 1280, 480],
    [{width: 1920, height: 1080, deviceScaleFactor: 1}, '', 1920, 720],
    [{width: 1000, height: 800, deviceScaleFactor: 1}, '', 1000, 375],  // 1.56x: much more than 1x
    [{width: 700, height: 800, deviceScaleFactor: 2}, '', 640, 240],     // 1.09x: 1x stays
    [{width: 1000, height: 800, deviceScaleFactor: 1}, 'scale=2', 640, 240],
  ];
  for (const [viewport, query, width, height] of cases) {
    const {page, errors, close} = await openPage(query, {viewport});
    try {
      await untilIdle(page);
      const [shownWidth, shownHeight, rendering] = await shownSize(page);
      const what = `${viewport.width} x ${viewport.height} ?${query}`;
      assert.deepEqual([shownWidth, shownHeight], [width, height], what);
      assert.equal(rendering, 'pixelated', what);
      // The page does not scroll sideways.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), what);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('keyboard and assistive technology: Tab reaches Open, Space and Enter work a focused key, the canvas is named', async () => {
  const demo = unpackDemo();
  const {page, errors, close} = await openPage('scale=1&palette=gray');
  try {
    let waits = await untilIdle(page);
    // Tab goes through the controls, "Open a show…" among them.
    const focused = [];
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab');
      focused.push(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent));
    }
    assert.ok(focused.includes('open'), focused.join(', '));
    assert.equal(await page.$eval('#open', (e) => e.tagName), 'BUTTON');

    // Space on the focused Enter key goes on from the key card, as Enter does.
    await page.focus('[data-key="Enter"]');
    await page.keyboard.press('Space');
    waits = await untilIdle(page, waits);
    assert.equal(screenDifference(await canvasGrays(page), nativeScreen(['--root', demo], 'wait:3000,Enter,wait:500')), '');
    // Enter on the focused F3 key is F3, not Enter.
    await page.focus('[data-key="F3"]');
    await page.keyboard.press('Enter');
    waits = await untilIdle(page, waits);
    assert.equal(screenDifference(await canvasGrays(page),
                                  nativeScreen(['--root', demo], 'wait:3000,Enter,wait:500,F3,wait:1500')), '');

    assert.equal(await page.$eval('#screen', (e) => e.getAttribute('role')), 'img');
    assert.match(await page.$eval('#screen', (e) => e.getAttribute('aria-label')), /the demo show/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
    fs.rmSync(demo, {recursive: true, force: true});
  }
});

test('the title screen in words: the canvas label gives the show and the texts drawn on it', async () => {
  // A list naming a script that is not there: the title screen names it.
  const zip = makeZip([{name: 'D/DATA/FLIPSHOW/FLIPSHOW.TXT', data: Buffer.from('A:\\GONE.TXT\r\n')},
                       {name: 'A/', data: undefined}]);
  const {page, close} = await openPage('scale=1');
  try {
    await untilIdle(page);
    await drop(page, 'missing.zip', zip);
    await page.waitForFunction(() => window.flipshowPage.status.plays === 2 && window.flipshowPage.idleWaits() > 0);
    const label = await page.$eval('#screen', (e) => e.getAttribute('aria-label'));
    assert.match(label, /missing\.zip/);
    assert.match(label, /A:\\GONE\.TXT/);
    assert.match(label, /ファイルが見つかりません/);
  } finally {
    await close();
  }
});

test('a tap on the screen is Enter; fullscreen holds the screen and the keys', async () => {
  const demo = unpackDemo();
  const {page, close} = await openPage('palette=gray', {viewport: {width: 390, height: 844, deviceScaleFactor: 3,
                                                                   isMobile: true, hasTouch: true}});
  try {
    let waits = await untilIdle(page);
    await page.tap('#screen');
    waits = await untilIdle(page, waits);
    assert.equal(screenDifference(await canvasGrays(page), nativeScreen(['--root', demo], 'wait:3000,Enter,wait:500')), '');

    await page.tap('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.ok(await page.evaluate(() => document.fullscreenElement.contains(document.getElementById('pad')) &&
                                        document.fullscreenElement.contains(document.getElementById('screen'))));
    // The screen and the keys both within the window.
    const inside = await page.evaluate(() => ['#screen', '#pad'].every((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight + 1 && box.width > 0;
    }));
    assert.ok(inside);
  } finally {
    await close();
    fs.rmSync(demo, {recursive: true, force: true});
  }
});

test('loading: the player and the demo fetched at once, progress shown, a show dropped meanwhile plays', async () => {
  const {files, zip} = twoScripts();
  const tree = writeTree(files);
  const {page, errors, requests, held, release, close} = await openPage('scale=1&palette=gray', {hold: ['flipshow.wasm']});
  try {
    // While the player is held back: progress on the screen, and the demo already asked for.
    await page.waitForFunction(() => !document.getElementById('progress').hidden);
    assert.match(await page.$eval('#progress-text', (e) => e.textContent), /Loading/);
    const deadline = Date.now() + 10000;
    while (!requests.some((r) => r.url.endsWith('demo.zip')) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.ok(requests.some((r) => r.url.endsWith('demo.zip')), 'the demo is fetched while the player is');
    assert.ok(held.some((url) => url.endsWith('flipshow.wasm')));
    await drop(page, 'early.zip', zip);
    release();
    await page.waitForFunction(() => window.flipshowPage && window.flipshowPage.status.plays > 0 &&
                                     window.flipshowPage.idleWaits() > 0, {timeout: 30000});
    assert.equal(await page.$eval('#show-name', (e) => e.textContent), 'early.zip');
    assert.equal((await page.evaluate(() => window.flipshowPage.status)).plays, 1, 'the demo did not play');
    assert.equal(screenDifference(await canvasGrays(page), nativeScreen([path.join(tree, 'scripts/A.TXT')], 'wait:1000')), '');
    assert.ok(await page.$eval('#progress', (e) => e.hidden));
    assert.deepEqual(errors, []);
  } finally {
    await close();
    fs.rmSync(tree, {recursive: true, force: true});
  }
});

test('any key leaves the host screen; an empty ?show= plays the demo; a cut zip is called cut; a favicon', async () => {
  const demo = unpackDemo();
  const {page, requests, close} = await openPage('show=&scale=1&palette=gray');
  try {
    let waits = await untilIdle(page);
    assert.equal(await page.$eval('#show-name', (e) => e.textContent), 'the demo show');
    assert.equal(requests.filter((r) => new URL(r.url).pathname === '/index.html').length, 1);
    const before = await canvasGrays(page);
    await page.keyboard.press('Escape');
    waits = await untilIdle(page, waits);
    assert.notEqual(screenDifference(await canvasGrays(page), before), '');
    await page.keyboard.press('a');
    waits = await untilIdle(page, waits);
    assert.equal(screenDifference(await canvasGrays(page), before), '', 'a letter handed control back');
    assert.equal(screenDifference(before, nativeScreen(['--root', demo], 'wait:3000')), '');

    const whole = makeZip([{name: 'A/X.TXT', data: Buffer.from('-k\r\n')}]);
    await drop(page, 'cut.zip', whole.subarray(0, whole.length - 30));
    await page.waitForFunction(() => window.flipshowPage.status.message.startsWith('cut.zip'));
    assert.match(await page.$eval('#message', (e) => e.textContent), /cut short/);

    const icon = await page.$eval('link[rel="icon"]', (e) => e.href);
    assert.equal(await page.evaluate(async (url) => (await fetch(url)).status, icon), 200);
  } finally {
    await close();
    fs.rmSync(demo, {recursive: true, force: true});
  }
});

test('a picked show is remembered by its contents, not its name; the link to share', async () => {
  const {zip} = twoScripts();
  const other = makeZip([{name: 'scripts/C.TXT', data: Buffer.from('-k\r\n')}]);
  const {page, close} = await openPage('scale=1');
  try {
    await untilIdle(page);
    await drop(page, 'show.zip', zip);
    await page.waitForFunction(() => window.flipshowPage.status.plays === 2 && window.flipshowPage.idleWaits() > 0);
    const waits = await waitsNow(page);
    await page.keyboard.press('F2');
    await untilIdle(page, waits);
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('file:')));
    const digest = crypto.createHash('sha256').update(zip).digest('hex');
    assert.deepEqual(keys, [`flipshow:file:sha256:${digest}`]);
    // Another show of the same name keeps nothing of the first.
    await drop(page, 'show.zip', other);
    await page.waitForFunction(() => window.flipshowPage.status.plays === 3);
    const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('file:')).length);
    assert.equal(stored, 1);

    // A picked show has no address: the page says so.
    await page.click('#share');
    assert.match(await page.$eval('#share-note', (e) => e.textContent), /no address/);
  } finally {
    await close();
  }
  // A show from a link: the link is this page with ?show=.
  fs.writeFileSync(path.join(env.FLIPSHOW_SITE, 'share-test.zip'), zip);
  const linked = await openPage('show=share-test.zip');
  try {
    await untilIdle(linked.page);
    await linked.page.click('#share');
    const shared = await (await linked.page.waitForFunction(() => window.flipshowPage.status.shared)).jsonValue();
    assert.match(await linked.page.$eval('#share-note', (e) => e.textContent), /share-test\.zip/);
    assert.equal(new URL(shared).searchParams.get('show'), `${site.url}/share-test.zip`);
  } finally {
    await linked.close();
    fs.rmSync(path.join(env.FLIPSHOW_SITE, 'share-test.zip'));
  }
});

test('the web copy of the demo, its pictures MGB, plays frame for frame as the demo', async () => {
  const web = unpackDemo();
  const frames = (root) => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-frames-'));
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-copy-'));
    fs.cpSync(root, copy, {recursive: true});
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['--headless', '--root', copy, '--keys', env.FLIPSHOW_DEMO_KEYS,
                                                    '--frames', out]);
    const list = fs.readdirSync(out).sort().map((name) => fs.readFileSync(path.join(out, name)));
    fs.rmSync(out, {recursive: true, force: true});
    fs.rmSync(copy, {recursive: true, force: true});
    return list;
  };
  try {
    const pictures = fs.readdirSync(path.join(web, 'A/SHOWS/PIC'));
    assert.ok(pictures.length > 0 && pictures.every((name) => name.endsWith('.MGB')), pictures.join(' '));
    const ours = frames(web);
    const theirs = frames(env.FLIPSHOW_DEMO_DRIVES);
    assert.equal(ours.length, theirs.length);
    assert.ok(ours.length > 100);
    const differing = ours.findIndex((frame, i) => !frame.equals(theirs[i]));
    assert.equal(differing, -1, `frame ${differing} differs`);
    assert.ok(fs.statSync(path.join(env.FLIPSHOW_SITE, 'demo.zip')).size < 200 * 1024);
  } finally {
    fs.rmSync(web, {recursive: true, force: true});
  }
});

test('a published show plays at once: from a static server, and as one file from file://', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-publish-'));
  try {
    const show = path.join(work, 'Holiday');
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['new', show]);
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['pack', show, path.join(work, 'holiday.fsz')]);
    const expected = nativeScreen([path.join(work, 'holiday.fsz')], 'wait:1000');
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['publish', show, path.join(work, 'site'), '--site', env.FLIPSHOW_SITE]);
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['publish', show, path.join(work, 'one'), '--site', env.FLIPSHOW_SITE,
                                                    '--single-file']);
    const served = await serve({'/': path.join(work, 'site')});
    const context = await browser.createBrowserContext();
    try {
      for (const url of [`${served.url}/index.html?palette=gray`, `file://${path.join(work, 'one', 'index.html')}?palette=gray`]) {
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        await page.goto(url);
        await untilIdle(page);
        assert.equal(screenDifference(await canvasGrays(page), expected), '', url);
        assert.equal(await page.title(), 'Holiday – FLIPSHOW');
        assert.equal(await page.$eval('#show-name', (e) => e.textContent), 'Holiday');
        assert.deepEqual(errors, [], url);
        await page.close();
      }
    } finally {
      await context.close();
      await served.close();
    }
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
});

test('a zip -r of a show folder made on Linux plays on the web as the folder plays', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'flipshow-zipr-'));
  const {page, errors, close} = await openPage('scale=1&palette=gray');
  try {
    childProcess.execFileSync(env.FLIPSHOW_BINARY, ['new', path.join(work, 'Ferien')]);
    childProcess.execFileSync('zip', ['-q', '-r', 'ferien.zip', 'Ferien'], {cwd: work});
    const expected = nativeScreen(['--root', path.join(work, 'Ferien')], 'wait:1000');
    await untilIdle(page);
    await drop(page, 'ferien.zip', fs.readFileSync(path.join(work, 'ferien.zip')));
    await page.waitForFunction(() => window.flipshowPage.status.plays === 2 && window.flipshowPage.idleWaits() > 0);
    assert.equal(await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent)), '');
    assert.equal(screenDifference(await canvasGrays(page), expected), '');
    assert.deepEqual(errors, []);
  } finally {
    await close();
    fs.rmSync(work, {recursive: true, force: true});
  }
});
